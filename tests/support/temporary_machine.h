// A simulated machine in a fresh temporary folder, for a test process, one test or a
// benchmark: removed when the object goes, after every host process that still runs on it
// (services, holders, the machine server) was ended, so that nothing outlives its folder.
#pragma once

#include <filesystem>
#include <string>

namespace rxtest
{
// Ends every host process whose environment names the machine in `prefix` (WINSIM_PREFIX).
void EndMachineProcesses(const std::filesystem::path& prefix);
// Whether any host process (but this one) has the machine in `prefix` in its environment.
bool RunsOnMachine(const std::filesystem::path& prefix);

// The machine of this process: the folder WINSIM_PREFIX names.
std::filesystem::path MachineFolder();
// The host folder the tests make their machines in: RX_TEST_MACHINES when set, else /tmp.
std::filesystem::path MachinesFolder();

class TemporaryMachine
{
public:
    // An empty folder <stem>-XXXXXX in the tests' folder for machines (MachinesFolder()). With
    // `ofThisProcess` WINSIM_PREFIX names it, whatever it named before, so that this process
    // and the programs it starts use it, and it gets the accounts `winsim init` makes (the
    // first user "User", an administrator); without, it is left for `winsim init` or
    // scripts/provision to make. Ok() is false when either failed (said on stderr).
    TemporaryMachine(const std::string& stem, bool ofThisProcess);
    ~TemporaryMachine();
    TemporaryMachine(const TemporaryMachine&) = delete;
    TemporaryMachine& operator=(const TemporaryMachine&) = delete;

    bool Ok() const { return m_ok && !m_folder.empty(); }
    const std::filesystem::path& Folder() const { return m_folder; }
    // Leaves the folder in place when the object goes, for inspection.
    void Keep() { m_keep = true; }

private:
    std::filesystem::path m_folder;
    bool m_ok = true;
    bool m_keep = false;
};
} // namespace rxtest
