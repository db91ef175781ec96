// The machine's event log as tests read it: a mark taken before the test acts, and the events
// written after it, so that the events of the tests before it are not counted.
#pragma once

#include <winsim/testing.h>

#include <vector>

namespace rxtest
{
// The id of the event log's last event so far (0 for an empty log).
long long EventMark();

// The events written after the mark, in order.
std::vector<winsim::testing::EventRow> EventsSince(long long mark);
} // namespace rxtest
