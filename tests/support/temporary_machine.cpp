#include "temporary_machine.h"

#include <signal.h>
#include <unistd.h>

#include <winsim/testing.h>

#include <cctype>
#include <cstdio>
#include <exception>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

namespace rxtest
{
namespace
{
bool RunsOn(const std::filesystem::path& environ, const std::string& entry)
{
    std::ifstream in(environ, std::ios::binary);
    const std::string block((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at = 0; at < block.size();)
    {
        const size_t end = block.find('\0', at);
        const size_t length = (end == std::string::npos ? block.size() : end) - at;
        if (block.compare(at, length, entry) == 0)
            return true;
        at += length + 1;
    }
    return false;
}

// The host processes (but this one) whose environment names the machine in `prefix`.
std::vector<pid_t> MachineProcesses(const std::filesystem::path& prefix)
{
    const std::string entry = "WINSIM_PREFIX=" + prefix.string();
    std::vector<pid_t> pids;
    std::error_code ec;
    for (const auto& process : std::filesystem::directory_iterator("/proc", ec))
    {
        const std::string name = process.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0])))
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid != getpid() && RunsOn(process.path() / "environ", entry))
            pids.push_back(pid);
    }
    return pids;
}
} // namespace

void EndMachineProcesses(const std::filesystem::path& prefix)
{
    for (pid_t pid : MachineProcesses(prefix))
        kill(pid, SIGKILL);
}

bool RunsOnMachine(const std::filesystem::path& prefix)
{
    return !MachineProcesses(prefix).empty();
}

std::filesystem::path MachineFolder()
{
    const char* prefix = std::getenv("WINSIM_PREFIX");
    return prefix ? std::filesystem::path(prefix) : std::filesystem::path();
}

std::filesystem::path MachinesFolder()
{
    const char* folder = std::getenv("RX_TEST_MACHINES");
    return folder && *folder ? std::filesystem::path(folder) : std::filesystem::path("/tmp");
}

TemporaryMachine::TemporaryMachine(const std::string& stem, bool ofThisProcess)
{
    std::string pattern = (MachinesFolder() / (stem + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data()))
        return;
    m_folder = pattern;
    if (!ofThisProcess)
        return;
    setenv("WINSIM_PREFIX", pattern.c_str(), 1);
    try
    {
        winsim::testing::MakeAccounts(u"User", true);
        return;
    }
    catch (const std::exception& e)
    {
        std::fprintf(stderr, "the temporary machine's accounts: %s\n", e.what());
    }
    catch (...)
    {
        std::fprintf(stderr, "the temporary machine's accounts cannot be made\n");
    }
    m_ok = false;
}

TemporaryMachine::~TemporaryMachine()
{
    if (m_folder.empty())
        return;
    EndMachineProcesses(m_folder);
    std::error_code ec;
    if (!m_keep)
        std::filesystem::remove_all(m_folder, ec);
}
} // namespace rxtest
