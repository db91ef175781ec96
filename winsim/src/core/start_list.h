// What the layer's static initialisers register at a program's start (schemas, init steps,
// hooks): a list of fixed capacity, constant-initialised and never destroyed, so that neither
// a program's start nor its end runs anything for it (no heap, no exit-time destructor).
//
//     constinit StartList<const char*, 16> g_schemas{"machine schemas"};
//
// The capacity is the layer's own choice: a registration beyond it is a programming error that
// ends the program at its start with a message, never a registration dropped.
#pragma once

#include "core/internal_export.h"

#include <cstddef>
#include <type_traits>

namespace winsim
{
// Writes which list is full to stderr and aborts.
[[noreturn]] WINSIM_INTERNAL void StartListFull(const char* list, size_t capacity);

template <typename T, size_t Capacity>
class StartList
{
    static_assert(std::is_trivially_destructible_v<T> && std::is_trivially_copyable_v<T>);

public:
    explicit constexpr StartList(const char* name) : m_name(name) {}
    StartList(const StartList&) = delete;
    StartList& operator=(const StartList&) = delete;

    void Add(const T& item)
    {
        if (m_count == Capacity)
            StartListFull(m_name, Capacity);
        m_items[m_count++] = item;
    }

    const T* begin() const { return m_items; }
    const T* end() const { return m_items + m_count; }
    size_t size() const { return m_count; }

private:
    const char* m_name;
    size_t m_count = 0;
    T m_items[Capacity]{};
};
} // namespace winsim
