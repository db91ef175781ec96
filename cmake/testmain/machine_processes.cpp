#include "machine_processes.h"

#include <signal.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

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
} // namespace

void EndMachineProcesses(const std::string& prefix)
{
    const std::string entry = "WINSIM_PREFIX=" + prefix;
    std::error_code ec;
    for (const auto& process : std::filesystem::directory_iterator("/proc", ec))
    {
        const std::string name = process.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0])))
            continue;
        const pid_t pid = static_cast<pid_t>(std::stol(name));
        if (pid != getpid() && RunsOn(process.path() / "environ", entry))
            kill(pid, SIGKILL);
    }
}
} // namespace rxtest
