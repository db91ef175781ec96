// A fresh simulated machine in a temporary folder for one test, and helpers that run the
// built programs on it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace e2e
{
struct RunResult
{
    int status = -1;     // the host exit status (for a simulated exit code: its low byte, 255 for a lost one)
    std::string output;  // stdout and stderr together
};

class MachineTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The folder of the built programs (bin/ of the build).
    static std::filesystem::path BinDir();
    // Runs a built program of bin/ with arguments, on this test's machine.
    RunResult Run(const std::string& program, const std::vector<std::string>& args);
    // Runs `winsim <args>` on this test's machine.
    RunResult Winsim(const std::vector<std::string>& args) { return Run("winsim", args); }
    // Runs `winsim <args>` inside the machine as LocalSystem (a copy of the tool, run with
    // `winsim run --user SYSTEM`), for what the system alone may read or change, such as the
    // account store. The output ends with the run's "exit code" line.
    RunResult WinsimAsSystem(const std::vector<std::string>& args);
    // Copies a built program of bin/ into the machine's drive C: under the relative path
    // (forward slashes, "Tests/probe.exe"), creating its folders.
    void CopyProgram(const std::string& program, const std::string& pathOnDriveC);

    std::filesystem::path m_prefix;
};
} // namespace e2e
