// The machine's clock: a machine may run it faster than the host's, so that tests of long
// waits run in a moment. The rate is the value "ClockRate" under HKLM\Software\WinSim, a
// factor (REG_DWORD, or REG_SZ for a fraction such as "2.5") that divides every Sleep and every
// wait time-out. A wait takes the rate as the machine holds it when the wait begins. Without it
// the clock runs at the host's pace.
#pragma once

#include <winnt.h>

#include <chrono>
#include <optional>

namespace winsim::clock
{
using Deadline = std::optional<std::chrono::steady_clock::time_point>;

// The factor by which the machine's clock runs faster than the host's (1 when not set). It is
// read again only once something has committed to the machine since it was last read, and on a
// thread without a connection to the machine (or when the machine cannot be reached) the rate
// last read stands.
double Rate();
// The host duration of a machine time of `milliseconds`.
std::chrono::nanoseconds HostDuration(DWORD milliseconds);
// When a wait of `milliseconds` machine time that starts now ends; none for INFINITE.
Deadline DeadlineAfter(DWORD milliseconds);
// True when the deadline has passed.
bool Passed(const Deadline& deadline);
} // namespace winsim::clock
