// `winsim ps`: the machine's processes, one a line: pid, parent pid, session, user and image.
#include "command.h"
#include "system_message.h"

#include "core/text.h"
#include "process/process_table.h"

#include <cstdio>

namespace
{
int ListProcesses(const std::vector<std::string>& args)
{
    if (!args.empty())
        return winsim::tool::Fail("ps: takes no arguments");
    std::vector<winsim::process::ProcessRecord> records;
    if (DWORD error = winsim::process::Snapshot(records); error != 0)
        return winsim::tool::Fail("ps: cannot read the process table: " + winsim::tool::WindowsError(error));
    std::printf("%8s %8s %7s  %-20s %s\n", "PID", "PPID", "SESSION", "USER", "IMAGE");
    for (const auto& r : records)
    {
        const auto& id = r.identity;
        std::string user = id.userName.empty() ? "(first user)" : winsim::text::ToUtf8(id.userName);
        std::printf("%8u %8u %7u  %-20s %s\n", id.pid, id.parentPid, id.sessionId, user.c_str(),
                    winsim::text::ToUtf8(id.imagePath).c_str());
    }
    return 0;
}
} // namespace

WINSIM_TOOL_COMMAND("ps", ListProcesses, "ps");
