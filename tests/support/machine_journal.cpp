#include "machine_journal.h"

#include <winsim/machine.h>

namespace rxtest
{
long long JournalMark()
{
    const auto entries = winsim::journal::ReadAll();
    return entries.empty() ? 0 : entries.back().id;
}

std::vector<std::string> Journalled(const std::string& source, long long mark)
{
    std::vector<std::string> texts;
    for (const auto& entry : winsim::journal::ReadAll())
        if (entry.id > mark && entry.source == source)
            texts.push_back(entry.text);
    return texts;
}
} // namespace rxtest
