// The machine's clock: a machine may run it faster than the host's, so that tests of long
// waits run in a moment. The rate is the value "ClockRate" under HKLM\Software\WinSim, a
// factor (REG_DWORD, or REG_SZ for a fraction such as "2.5"); it is read once per process and
// divides every Sleep and every wait time-out. Without it the clock runs at the host's pace.
#pragma once

#include <winnt.h>

#include <chrono>
#include <optional>

namespace winsim::clock
{
using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// The factor by which the machine's clock runs faster than the host's (1 when not set).
double Rate();
// The host duration of a machine time of `milliseconds`.
std::chrono::nanoseconds HostDuration(DWORD milliseconds);
// When a wait of `milliseconds` machine time that starts now ends; none for INFINITE.
Deadline DeadlineAfter(DWORD milliseconds);
// True when the deadline has passed.
bool Passed(const Deadline& deadline);
} // namespace winsim::clock
