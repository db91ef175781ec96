#include "machine_events.h"

#include <algorithm>

namespace rxtest
{
long long EventMark()
{
    const auto events = winsim::testing::EventRows();
    return events.empty() ? 0 : events.back().id;
}

std::vector<winsim::testing::EventRow> EventsSince(long long mark)
{
    auto events = winsim::testing::EventRows();
    events.erase(std::remove_if(events.begin(), events.end(), [mark](const auto& e) { return e.id <= mark; }),
                 events.end());
    return events;
}
} // namespace rxtest
