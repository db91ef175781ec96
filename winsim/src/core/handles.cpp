#include "core/handles.h"

#include "kernel/process_object.h"
#include "kernel/thread.h"
#include "kernel/wait.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <unordered_map>

namespace winsim
{
void Waitable::AddWaiter(kernel::Waiter* waiter)
{
    m_waiters.push_back(waiter);
}

void Waitable::RemoveWaiter(kernel::Waiter* waiter)
{
    m_waiters.erase(std::remove(m_waiters.begin(), m_waiters.end(), waiter), m_waiters.end());
}

size_t Waitable::WaiterCount() const
{
    return static_cast<size_t>(std::count_if(m_waiters.begin(), m_waiters.end(),
                                             [](kernel::Waiter* waiter) { return !waiter->Released(); }));
}

void Waitable::WakeWaiters()
{
    // A released wait takes itself off the list once it runs again; the copy keeps the walk
    // safe from that and from waits that come and go meanwhile.
    auto waiters = m_waiters;
    for (auto* waiter : waiters)
        waiter->TryRelease();
}
} // namespace winsim

namespace winsim::handles
{
namespace
{
struct Entry
{
    std::shared_ptr<KernelObject> object;
    ACCESS_MASK access;
};

struct Table
{
    std::mutex lock;
    std::unordered_map<uintptr_t, Entry> entries;
    uintptr_t next = 0x100;
};

Table& TheTable()
{
    static Table* table = new Table; // lives until the process ends, past static destructors
    return *table;
}
} // namespace

HANDLE Insert(std::shared_ptr<KernelObject> object, ACCESS_MASK access)
{
    auto& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    uintptr_t value = t.next;
    t.next += 4;
    t.entries.emplace(value, Entry{std::move(object), access});
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> Lookup(HANDLE handle, ACCESS_MASK* access)
{
    if (handle == CurrentThreadPseudo() || handle == CurrentProcessPseudo())
    {
        if (access)
            *access = 0x001FFFFFu; // every right of a thread or process
        if (handle == CurrentThreadPseudo())
            return kernel::CurrentThreadObject();
        return kernel::CurrentProcessObject();
    }
    auto& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.entries.find(reinterpret_cast<uintptr_t>(handle));
    if (it == t.entries.end())
        return nullptr;
    if (access)
        *access = it->second.access;
    return it->second.object;
}

bool Remove(HANDLE handle)
{
    std::shared_ptr<KernelObject> released;
    {
        auto& t = TheTable();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.entries.find(reinterpret_cast<uintptr_t>(handle));
        if (it == t.entries.end())
            return false;
        released = std::move(it->second.object);
        t.entries.erase(it);
    }
    return true; // the object is released outside the lock
}
} // namespace winsim::handles
