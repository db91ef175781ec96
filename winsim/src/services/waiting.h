// The manager's waits: for a service to report a state, for a control's answer. They look
// again every few host milliseconds and end at a deadline on the machine's clock, so that a
// machine whose clock runs fast times out sooner.
#pragma once

#include "kernel/clock.h"

#include <chrono>
#include <thread>

namespace winsim::services
{
// Calls `done` until it returns true (true) or the deadline passes (false).
template <class F> bool PollUntil(const clock::Deadline& deadline, F&& done)
{
    for (;;)
    {
        if (done())
            return true;
        if (clock::Passed(deadline))
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
} // namespace winsim::services
