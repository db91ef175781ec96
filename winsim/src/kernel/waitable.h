// The kernel notion of a waitable object: what the wait functions wait for.
#pragma once

#include "core/handles.h"

#include <vector>

namespace winsim
{
namespace kernel
{
class Waiter;
}

// An object the wait functions wait for (events, mutexes, threads, processes, a thread's
// message queue). Objects of this process keep their state under the process's wait lock
// (kernel::WaitLock()) and are tested and taken there; objects held by the machine server
// (a non-zero ServerHandle()) are waited for by the server.
class Waitable : public KernelObject
{
public:
    // Under the wait lock: whether a wait by the thread would be satisfied now.
    virtual bool IsSignaled(DWORD threadId) const = 0;
    // Under the wait lock, once IsSignaled said yes: takes the object for the thread (an
    // auto-reset event resets, a mutex becomes owned). True when it was abandoned.
    virtual bool Take(DWORD threadId) { return false; }
    // Under the wait lock: gives back what Take took (a wait that took two objects keeps one).
    virtual void Untake(DWORD threadId) {}
    // The server's handle of an object held by the machine server; 0 for one of this process.
    virtual uint32_t ServerHandle() const { return 0; }

    // Under the wait lock: the waits that this object's changes must look at.
    void AddWaiter(kernel::Waiter* waiter);
    void RemoveWaiter(kernel::Waiter* waiter);
    // Under the wait lock: the waits not released yet.
    size_t WaiterCount() const;

protected:
    // Under the wait lock: releases the waits that the object's new state satisfies, oldest
    // first. Call after every change that may signal the object.
    void WakeWaiters();

private:
    std::vector<kernel::Waiter*> m_waiters;
};
} // namespace winsim
