// The signal that wakes one thread of this process out of a wait: an eventfd of its own, so
// that a wait can also watch the thread's connection to the machine server.
#pragma once

#include "kernel/clock.h"

#include <winnt.h>

#include <atomic>

namespace winsim::kernel
{
class WakeSignal
{
public:
    WakeSignal();
    ~WakeSignal();
    WakeSignal(const WakeSignal&) = delete;
    WakeSignal& operator=(const WakeSignal&) = delete;

    // Whether the signal can wake the thread, made now when it could not be made before: a wait
    // that is to sleep asks first, and fails with the error (ERROR_TOO_MANY_OPEN_FILES for a
    // process out of descriptors) rather than sleep where nothing wakes it. ERROR_SUCCESS or
    // the error. Only the thread itself asks.
    DWORD Ready();
    // Wakes the thread (from any thread).
    void Signal();
    // Sleeps until signalled, `otherFd` (when not -1) is readable, or the deadline passes.
    // True when woken by the signal or the other descriptor, false on the deadline.
    bool WaitUntil(const clock::Deadline& deadline, int otherFd = -1);

    // The calling thread's signal.
    static WakeSignal& Current();

private:
    std::atomic<int> m_fd{-1};
};
} // namespace winsim::kernel
