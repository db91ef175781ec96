// `winsim journal`: prints the machine's journal, one entry a line.
#include "command.h"

#include "core/journal.h"

#include <cstdio>

namespace
{
int RunJournal(const std::vector<std::string>& args)
{
    if (!args.empty())
        return winsim::tool::Fail("journal: takes no arguments");
    for (const auto& e : winsim::journal::ReadAll())
        std::printf("%s %lu %s: %s\n", e.time.c_str(), e.pid, e.source.c_str(), e.text.c_str());
    return 0;
}
} // namespace

WINSIM_TOOL_COMMAND("journal", RunJournal, "journal");
