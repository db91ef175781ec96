// The host's view of a process: /proc/<pid>/stat gives its state and start time.
#include "services/process_watch.h"

#include <fstream>
#include <sstream>
#include <string>

namespace winsim::services
{
uint64_t ProcessStartTime(DWORD pid)
{
    if (pid == 0)
        return 0;
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line))
        return 0;
    // The command name (field 2) may hold spaces and parentheses: read after its last ')'.
    size_t close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(line.substr(close + 1));
    std::string state;
    fields >> state;
    if (state == "Z" || state == "X" || state == "x")
        return 0;
    std::string skip;
    for (int field = 4; field < 22; ++field) // fields 4..21, then the start time (22)
        fields >> skip;
    uint64_t start = 0;
    fields >> start;
    return start == 0 ? 1 : start;
}

bool ProcessAlive(DWORD pid, uint64_t startTime)
{
    uint64_t now = ProcessStartTime(pid);
    return now != 0 && (startTime == 0 || now == startTime);
}
} // namespace winsim::services
