// Helpers of the kernel tests: threads that wait for an object, and waiting until they do.
#pragma once

#include <gtest/gtest.h>

#include <synchapi.h>

#include "kernel/diagnostics.h"

#include <atomic>
#include <thread>
#include <vector>

namespace kernel_test
{
// Blocks until exactly `count` threads wait for the object.
inline void AwaitWaiters(HANDLE handle, int count)
{
    while (winsim::kernel::WaitingThreads(handle) != count)
        std::this_thread::yield();
}

// Three threads wait for the event (not signalled); a pulse must release all of them for a
// manual-reset event, one for an auto-reset event, and leave it reset. The rest are released
// after.
inline void ExpectPulseReleasesCurrentWaiters(HANDLE event, bool manual)
{
    std::atomic<int> released{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0)
                ++released;
        });
    AwaitWaiters(event, 3);
    ASSERT_TRUE(PulseEvent(event));
    EXPECT_EQ(winsim::kernel::WaitingThreads(event), manual ? 0 : 2);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT) << "a pulse leaves the event reset";
    for (int left = manual ? 0 : 2; left > 0; --left)
    {
        AwaitWaiters(event, left);
        SetEvent(event); // releases one of the rest
    }
    for (auto& t : waiters)
        t.join();
    EXPECT_EQ(released, 3);
}
} // namespace kernel_test
