#include "machine_fixture.h"

#include "machine_processes.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>

namespace e2e
{
namespace
{
std::string Quote(const std::string& s)
{
    std::string out = "'";
    for (char c : s)
    {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}
} // namespace

std::filesystem::path MachineTest::BinDir()
{
    const char* dir = std::getenv("RX_BIN_DIR");
    return dir ? std::filesystem::path(dir) : std::filesystem::current_path();
}

void MachineTest::SetUp()
{
    char pattern[] = "/tmp/rx-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    m_prefix = pattern;
}

void MachineTest::TearDown()
{
    rxtest::EndMachineProcesses(m_prefix.string());
    std::error_code ec;
    if (!HasFailure())
        std::filesystem::remove_all(m_prefix, ec);
    else
        std::fprintf(stderr, "machine kept for inspection: %s\n", m_prefix.c_str());
}

void MachineTest::CopyProgram(const std::string& program, const std::string& pathOnDriveC)
{
    auto target = m_prefix / "drive_c" / pathOnDriveC;
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(BinDir() / program, target, std::filesystem::copy_options::overwrite_existing);
}

RunResult MachineTest::WinsimAsSystem(const std::vector<std::string>& args)
{
    if (!std::filesystem::exists(m_prefix / "drive_c" / "Tests" / "winsim.exe"))
        CopyProgram("winsim", "Tests/winsim.exe");
    std::vector<std::string> run = {"run", "--user", "SYSTEM", "C:\\Tests\\winsim.exe"};
    run.insert(run.end(), args.begin(), args.end());
    return Winsim(run);
}

RunResult MachineTest::Run(const std::string& program, const std::vector<std::string>& args)
{
    std::string command = "WINSIM_PREFIX=" + Quote(m_prefix.string()) + " " + Quote((BinDir() / program).string());
    for (const auto& a : args)
        command += " " + Quote(a);
    command += " 2>&1";
    RunResult result;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 4096> buffer;
    size_t n;
    while ((n = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), n);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}
} // namespace e2e
