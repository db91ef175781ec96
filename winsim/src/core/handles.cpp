#include "core/handles.h"

#include "core/startup.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <unordered_map>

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

std::atomic<PseudoResolver> g_pseudoResolver{nullptr};

Table& TheTable()
{
    static Table* table = new Table; // lives until the process ends, past static destructors
    return *table;
}
} // namespace

WINSIM_AT_START void SetPseudoResolver(PseudoResolver resolver)
{
    g_pseudoResolver.store(resolver);
}

HANDLE Insert(std::shared_ptr<KernelObject> object, ACCESS_MASK access)
{
    auto& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    uintptr_t value = t.next;
    t.next += 4;
    t.entries.emplace(value, Entry{std::move(object), access});
    return reinterpret_cast<HANDLE>(value);
}

namespace
{
// A handle's key in the table: its value without the two low bits, which callers may use as
// tags and Windows ignores.
uintptr_t KeyOf(HANDLE handle)
{
    return reinterpret_cast<uintptr_t>(handle) & ~uintptr_t{3};
}
} // namespace

std::shared_ptr<KernelObject> Lookup(HANDLE handle, ACCESS_MASK* access)
{
    if (handle == CurrentThreadPseudo() || handle == CurrentProcessPseudo())
    {
        if (access)
            *access = 0x001FFFFFu; // every right of a thread or process
        const PseudoResolver resolve = g_pseudoResolver.load();
        return resolve ? resolve(handle) : nullptr;
    }
    auto& t = TheTable();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.entries.find(KeyOf(handle));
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
        auto it = t.entries.find(KeyOf(handle));
        if (it == t.entries.end())
            return false;
        released = std::move(it->second.object);
        t.entries.erase(it);
    }
    return true; // the object is released outside the lock
}
} // namespace winsim::handles
