// The built programs, run on a machine as a person runs them from a shell: the tool, the
// product's programs, and scripts/provision, which installs the product into a machine.
#pragma once

#include "temporary_machine.h"

#include <filesystem>
#include <string>
#include <vector>

namespace rxtest
{
// The folder of the built programs: RX_BIN_DIR when set, else bin/ of this build.
std::filesystem::path BinDir();
// The project's source folder, for the files tests read from it.
std::filesystem::path SourceDir();

struct RunResult
{
    int status = -1;     // the host exit status (for a simulated exit code: its low byte, 255 for a lost one)
    std::string output;  // stdout and stderr together
};

// Runs a built program of bin/ with arguments on the machine in `prefix`, with the variables
// ("NAME=value") added to its environment.
RunResult Run(const std::string& program, const std::vector<std::string>& args,
              const std::filesystem::path& prefix = MachineFolder(), const std::vector<std::string>& variables = {});
// Runs `winsim <args>` on the machine in `prefix`.
inline RunResult Winsim(const std::vector<std::string>& args, const std::filesystem::path& prefix = MachineFolder())
{
    return Run("winsim", args, prefix);
}

// Installs the built product into the machine in `prefix` (created when missing) with
// scripts/provision, its output thrown away; the script's exit status.
int Provision(const std::filesystem::path& prefix = MachineFolder());
// scripts/provision --only: just the rows of standins/manifest.txt of these names (a
// stand-in's name is its file name); the script's exit status.
int ProvisionOnly(const std::vector<std::string>& names, const std::filesystem::path& prefix = MachineFolder());

// Copies a built program of bin/ to the relative path of the machine's drive C:
// (forward slashes, "Tests/probe.exe"), creating its folders; false when it could not.
bool CopyProgram(const std::string& program, const std::filesystem::path& pathOnDriveC,
                 const std::filesystem::path& prefix = MachineFolder());
} // namespace rxtest
