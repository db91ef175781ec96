#include "core/fail.h"
#include "kernel/wait.h"

#include "kernel/remote_wait.h"
#include "kernel/thread.h"
#include "kernel/wake.h"

#include <errhandlingapi.h>
#include <synchapi.h>

#include <algorithm>

namespace winsim::kernel
{
std::mutex& WaitLock()
{
    static std::mutex* lock = new std::mutex; // outlives static destructors
    return *lock;
}

Waiter::Waiter(std::vector<Waitable*> objects, bool all, DWORD threadId)
    : m_objects(std::move(objects)), m_all(all), m_threadId(threadId), m_signal(&WakeSignal::Current())
{
}

bool Waiter::TryRelease()
{
    if (m_released)
        return true;
    if (m_all)
    {
        for (auto* object : m_objects)
            if (!object->IsSignaled(m_threadId))
                return false;
        DWORD abandoned = MAXDWORD;
        for (DWORD i = 0; i < m_objects.size(); ++i)
            if (m_objects[i]->Take(m_threadId) && abandoned == MAXDWORD)
                abandoned = i;
        m_result = abandoned == MAXDWORD ? WAIT_OBJECT_0 : WAIT_ABANDONED_0 + abandoned;
    }
    else
    {
        auto it = std::find_if(m_objects.begin(), m_objects.end(),
                               [this](Waitable* object) { return object->IsSignaled(m_threadId); });
        if (it == m_objects.end())
            return false;
        DWORD index = static_cast<DWORD>(it - m_objects.begin());
        m_result = (*it)->Take(m_threadId) ? WAIT_ABANDONED_0 + index : WAIT_OBJECT_0 + index;
    }
    m_released = true;
    if (m_registered)
        m_signal->Signal();
    return true;
}

void Waiter::Register()
{
    for (auto* object : m_objects)
        object->AddWaiter(this);
    m_registered = true;
}

void Waiter::Unregister()
{
    for (auto* object : m_objects)
        object->RemoveWaiter(this);
    m_registered = false;
}

DWORD WaitLocal(const std::vector<Waitable*>& objects, bool all, const clock::Deadline& deadline)
{
    if (TerminationRequested())
        return WAIT_TIMEOUT;
    std::unique_lock<std::mutex> lock(WaitLock());
    Waiter waiter(objects, all, CurrentThreadId());
    if (waiter.TryRelease())
        return waiter.Result();
    if (clock::Passed(deadline))
        return WAIT_TIMEOUT;
    if (DWORD error = WakeSignal::Current().Ready(); error != ERROR_SUCCESS)
        return FailWith(error, WAIT_FAILED);
    waiter.Register();
    while (!waiter.Released() && !clock::Passed(deadline) && !TerminationRequested())
    {
        lock.unlock();
        WakeSignal::Current().WaitUntil(deadline);
        lock.lock();
    }
    waiter.Unregister();
    return waiter.Released() ? waiter.Result() : WAIT_TIMEOUT;
}

DWORD WaitForHandles(const HANDLE* handles, DWORD count, bool all, DWORD milliseconds, std::shared_ptr<Waitable> extra,
                     DWORD maxCount)
{
    if (count > maxCount || (count == 0 && !extra) || (count > 0 && !handles))
        return FailWith(ERROR_INVALID_PARAMETER, WAIT_FAILED);
    std::vector<std::shared_ptr<Waitable>> objects; // keeps them alive through the wait
    objects.reserve(count + 1);
    for (DWORD i = 0; i < count; ++i)
    {
        ACCESS_MASK access = 0;
        auto object = handles::LookupAs<Waitable>(handles[i], &access);
        if (!object)
            return FailWith(ERROR_INVALID_HANDLE, WAIT_FAILED);
        if (!(access & SYNCHRONIZE))
            return FailWith(ERROR_ACCESS_DENIED, WAIT_FAILED);
        if (all && std::find(objects.begin(), objects.end(), object) != objects.end())
            return FailWith(ERROR_INVALID_PARAMETER, WAIT_FAILED);
        objects.push_back(std::move(object));
    }
    if (extra)
        objects.push_back(std::move(extra));
    auto deadline = clock::DeadlineAfter(milliseconds);
    DWORD result = WaitMixed(objects, all, deadline);
    objects.clear(); // a thread terminated in the wait holds on to nothing
    EndIfTerminated();
    return result;
}
} // namespace winsim::kernel
