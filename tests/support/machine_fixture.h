// The fixture of a test that runs the built programs on a fresh simulated machine of its own
// in a temporary folder; the folder is kept, and named, when the test fails.
#pragma once

#include "programs.h"
#include "temporary_machine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rxtest
{
class MachineTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The folder of the built programs (bin/ of the build).
    static std::filesystem::path BinDir() { return rxtest::BinDir(); }
    // Runs a built program of bin/ with arguments, on this test's machine.
    RunResult Run(const std::string& program, const std::vector<std::string>& args)
    {
        return rxtest::Run(program, args, m_prefix);
    }
    // Runs `winsim <args>` on this test's machine.
    RunResult Winsim(const std::vector<std::string>& args) { return Run("winsim", args); }
    // Runs `winsim <args>` inside the machine as LocalSystem (the copy of the tool at
    // kToolAsSystem, run with `winsim run --user SYSTEM`), for what the system alone may read or
    // change, such as the account store. The output ends with the run's "exit code" line.
    RunResult WinsimAsSystem(const std::vector<std::string>& args);
    // Where the README puts the copy of the tool that runs as SYSTEM: a folder only the system
    // and the administrators may change, so that no user puts a program of his own in its place.
    static constexpr const char* kToolAsSystem = "C:\\Windows\\System32\\winsim.exe";
    // Copies a built program of bin/ into the machine's drive C: under the relative path
    // (forward slashes, "Tests/probe.exe"), creating its folders.
    void CopyProgram(const std::string& program, const std::string& pathOnDriveC);

    std::filesystem::path m_prefix;

private:
    std::optional<TemporaryMachine> m_machine;
};
} // namespace rxtest
