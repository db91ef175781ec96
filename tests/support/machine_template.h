// A machine made once (provisioned, set up) and copied whole for each run of a test that tries
// many roads from the same state: a copy is a fresh machine as the template was left, at the
// cost of copying a folder instead of provisioning.
#pragma once

#include "temporary_machine.h"

#include <filesystem>
#include <memory>
#include <string>

namespace rxtest
{
class MachineTemplate
{
public:
    // An empty temporary folder for the template, to be made into a machine (scripts/provision).
    explicit MachineTemplate(const std::string& stem) : m_machine(stem, false) {}

    bool Ok() const { return m_machine.Ok(); }
    const std::filesystem::path& Folder() const { return m_machine.Folder(); }
    // Ends what runs on the template (its server, its services), so that a copy takes its store
    // whole; true once nothing runs on it.
    bool Settle() const;
    // A copy in a fresh temporary folder, removed with whatever runs on it when it goes; null
    // (said on stderr) when it could not be made.
    std::unique_ptr<TemporaryMachine> Copy() const;

private:
    TemporaryMachine m_machine;
};
} // namespace rxtest
