// Where the enumeration steps through one handle stand, with the entries read ahead from
// there. While nothing has committed since they were read (machine::CommittedState), the
// following indexes come from memory: the registry is exactly as it was. Once something has
// committed, a step continues with one seek after an entry it knows, as long as the key's
// write stamp shows the key unchanged, and counts from the first entry otherwise, which is
// what Windows gives for a key changed between steps: the walk goes on over the new contents.
#pragma once

#include "core/machine.h"
#include "registry/store.h"

#include <winerror.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

namespace winsim::registry
{
template <class Entry, class Position> class EnumCursor
{
public:
    // The entry at `index`: ERROR_SUCCESS, ERROR_NO_MORE_ITEMS or ERROR_KEY_DELETED.
    // `read(key, index, after, count)` reads the key's stamp and at most `count` entries from
    // `index` on, sought after the position `after` or, with null, counted from the first
    // (SubkeySteps, ValueSteps).
    template <class Read> DWORD Step(KeyId key, DWORD index, Entry& entry, Read read)
    {
        auto mark = machine::CommittedState();
        std::optional<Position> after;
        long long stamp = -1;
        size_t count = 1;
        {
            std::lock_guard<std::mutex> hold(m_lock);
            if (key == m_key && m_stamp >= 0)
            {
                size_t known = m_entries.size();
                size_t offset = index >= m_first ? index - m_first : known + 1;
                if (mark && m_mark && *mark == *m_mark && offset <= known)
                {
                    if (offset < known)
                    {
                        entry = m_entries[offset];
                        return ERROR_SUCCESS;
                    }
                    if (m_last)
                        return ERROR_NO_MORE_ITEMS;
                }
                if (offset >= 1 && offset <= known)
                    after = PositionOf(m_entries[offset - 1]);
                else if (offset == 0 && m_before)
                    after = m_before;
                stamp = m_stamp;
                // A walk reads further ahead with each refill; inside a transaction nothing
                // read ahead could be served, so it reads one.
                if (after && mark)
                    count = std::clamp<size_t>(2 * known, 1, kMaxReadAhead);
            }
        }
        Steps<Entry> steps = read(key, index, after ? &*after : nullptr, count);
        if (after && steps.stamp && *steps.stamp != stamp)
        {
            after.reset();
            steps = read(key, index, nullptr, 1);
        }
        if (!steps.stamp)
            return ERROR_KEY_DELETED;
        if (steps.entries.empty())
            return ERROR_NO_MORE_ITEMS;
        entry = steps.entries.front();
        std::lock_guard<std::mutex> hold(m_lock);
        m_key = key;
        m_stamp = *steps.stamp;
        m_mark = mark;
        m_first = index;
        m_entries = std::move(steps.entries);
        m_before = std::move(after);
        m_last = steps.last;
        return ERROR_SUCCESS;
    }

private:
    static constexpr size_t kMaxReadAhead = 64;

    std::mutex m_lock;
    KeyId m_key = 0;
    long long m_stamp = -1;                       // -1: nothing remembered
    std::optional<machine::CommittedMark> m_mark; // the state the entries were read in
    DWORD m_first = 0;                            // the index of m_entries[0]
    std::vector<Entry> m_entries;
    std::optional<Position> m_before; // the position of the entry at m_first - 1, when known
    bool m_last = false;              // m_entries end with the key's last entry
};

struct EnumCursors
{
    EnumCursor<Subkey, std::string> subkeys;
    EnumCursor<Value, long long> values;
};
} // namespace winsim::registry
