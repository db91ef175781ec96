// `winsim events`: prints the machine's event log, one event a line.
#include "command.h"

#include "eventlog/event_table.h"

#include <cstdio>

namespace
{
int RunEvents(const std::vector<std::string>& args)
{
    if (!args.empty())
        return winsim::tool::Fail("events: takes no arguments");
    for (const auto& e : winsim::eventlog::ReadAll())
    {
        std::printf("%s %lu %s/%s %s category=%d id=0x%08lX", e.time.c_str(), e.pid, e.log.c_str(),
                    e.source.c_str(), winsim::eventlog::TypeName(e.type).c_str(), e.category, e.eventId);
        if (!e.userSid.empty())
            std::printf(" user=%s", e.userSid.c_str());
        std::printf(":");
        for (const auto& s : e.strings)
            std::printf(" \"%s\"", s.c_str());
        if (!e.data.empty())
            std::printf(" data=%zu bytes", e.data.size());
        std::printf("\n");
    }
    return 0;
}
} // namespace

WINSIM_TOOL_COMMAND("events", RunEvents, "events");
