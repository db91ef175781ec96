// The wait engine of this process. Every waitable object of the process keeps its state under
// one lock; a waiting thread registers a Waiter with the objects it waits for, and a change
// that signals an object releases the waits it satisfies, oldest first, taking the objects
// for them at that moment (which is what PulseEvent needs). Objects of the machine server are
// waited for there (kernel/remote_wait.h); a wait that mixes both kinds combines the two.
#pragma once

#include "kernel/clock.h"
#include "kernel/waitable.h"

#include <memory>
#include <mutex>
#include <vector>

namespace winsim::kernel
{
class WakeSignal;

// The lock over the state of every waitable object of this process.
std::mutex& WaitLock();

// One thread's wait for a set of objects of this process.
class Waiter
{
public:
    Waiter(std::vector<Waitable*> objects, bool all, DWORD threadId);

    // Under the wait lock: when the wait is satisfied now, takes its objects, records the
    // result and wakes the waiting thread. True when the wait is (or was already) released.
    bool TryRelease();
    // WAIT_OBJECT_0 + i or WAIT_ABANDONED_0 + i; only once released.
    DWORD Result() const { return m_result; }
    bool Released() const { return m_released; }

    // Under the wait lock: joins or leaves the objects' lists of waits.
    void Register();
    void Unregister();

private:
    std::vector<Waitable*> m_objects;
    bool m_all;
    DWORD m_threadId;
    WakeSignal* m_signal;
    bool m_registered = false;
    bool m_released = false;
    DWORD m_result = 0;
};

// Waits for objects of this process: WAIT_OBJECT_0 + i, WAIT_ABANDONED_0 + i or WAIT_TIMEOUT.
DWORD WaitLocal(const std::vector<Waitable*>& objects, bool all, const clock::Deadline& deadline);

// The common path of the wait functions: checks the handles (ERROR_INVALID_PARAMETER for a
// count of 0 or above MAXIMUM_WAIT_OBJECTS, a null array or one object twice in a wait for
// all; ERROR_INVALID_HANDLE for a handle that is not waitable; ERROR_ACCESS_DENIED without
// SYNCHRONIZE) and waits. `extra`, when given, is waited for behind the handles (the
// message queue of MsgWaitForMultipleObjects). WAIT_FAILED sets the last error.
DWORD WaitForHandles(const HANDLE* handles, DWORD count, bool all, DWORD milliseconds,
                     std::shared_ptr<Waitable> extra = nullptr, DWORD maxCount = 64);
} // namespace winsim::kernel
