// The process's handle table: HANDLE values for kernel objects, files and the like.
#pragma once

#include <winnt.h>

#include "core/internal_export.h"

#include <memory>
#include <vector>

namespace winsim
{
namespace kernel
{
class Waiter;
}

// Anything a HANDLE can refer to. Closing the last handle releases the object.
class KernelObject
{
public:
    virtual ~KernelObject() = default;
    virtual const char* TypeName() const = 0;
};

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

namespace handles
{
// Adds a handle for the object, opened with the given access.
WINSIM_INTERNAL HANDLE Insert(std::shared_ptr<KernelObject> object, ACCESS_MASK access = 0);
// The object behind a handle, or null for an invalid handle. The pseudo-handles of the
// current process and thread resolve to them.
std::shared_ptr<KernelObject> Lookup(HANDLE handle, ACCESS_MASK* access = nullptr);
// Removes the handle; false when it was not valid.
bool Remove(HANDLE handle);

template <class T> std::shared_ptr<T> LookupAs(HANDLE handle, ACCESS_MASK* access = nullptr)
{
    return std::dynamic_pointer_cast<T>(Lookup(handle, access));
}

// The pseudo-handles of GetCurrentProcess and GetCurrentThread.
inline HANDLE CurrentProcessPseudo()
{
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-1));
}
inline HANDLE CurrentThreadPseudo()
{
    return reinterpret_cast<HANDLE>(static_cast<intptr_t>(-2));
}
} // namespace handles
} // namespace winsim
