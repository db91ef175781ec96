#include "machine_events.h"

#include <algorithm>

namespace rxtest
{
long long EventMark()
{
    const auto events = winsim::eventlog::ReadAll();
    return events.empty() ? 0 : events.back().id;
}

std::vector<winsim::eventlog::Event> EventsSince(long long mark)
{
    auto events = winsim::eventlog::ReadAll();
    events.erase(std::remove_if(events.begin(), events.end(), [mark](const auto& e) { return e.id <= mark; }),
                 events.end());
    return events;
}
} // namespace rxtest
