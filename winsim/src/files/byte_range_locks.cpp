#include "files/byte_range_locks.h"

#include "files/ofd_locks.h"

#include <winerror.h>

#include <algorithm>

namespace winsim::files
{
namespace
{
// The part of a range that host locks can carry: below the share-mode records.
bool HostRange(uint64_t offset, uint64_t length, off_t& start, off_t& count)
{
    const uint64_t limit = static_cast<uint64_t>(ofd::kShareRecordBase);
    uint64_t end = length > UINT64_MAX - offset ? UINT64_MAX : offset + length;
    end = std::min(end, limit);
    if (offset >= end)
        return false;
    start = static_cast<off_t>(offset);
    count = static_cast<off_t>(end - offset);
    return true;
}

// The last byte of a range that is not empty; a range that runs past the end of the offsets
// ends at the last one.
uint64_t LastByte(uint64_t offset, uint64_t length)
{
    return length - 1 > UINT64_MAX - offset ? UINT64_MAX : offset + (length - 1);
}

// Whether a new lock of [b, b + lb) conflicts with a held lock of [a, a + la): they share a
// byte, or the held lock is one of no bytes at an offset the new one covers.
bool Conflicts(uint64_t a, uint64_t la, uint64_t b, uint64_t lb)
{
    if (lb == 0)
        return false;
    if (la == 0)
        return b <= a && a <= LastByte(b, lb);
    return a <= LastByte(b, lb) && b <= LastByte(a, la);
}
} // namespace

DWORD ByteRangeLocks::Lock(int fd, bool writable, uint64_t offset, uint64_t length)
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (const Range& r : m_ranges)
        if (Conflicts(r.offset, r.length, offset, length))
            return ERROR_LOCK_VIOLATION;
    off_t start, count;
    if (HostRange(offset, length, start, count))
    {
        if (ofd::HeldByOther(fd, start, count) || !ofd::Lock(fd, writable, start, count))
            return ERROR_LOCK_VIOLATION;
    }
    m_ranges.push_back({offset, length});
    return ERROR_SUCCESS;
}

DWORD ByteRangeLocks::Unlock(int fd, uint64_t offset, uint64_t length)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = std::find_if(m_ranges.begin(), m_ranges.end(),
                           [&](const Range& r) { return r.offset == offset && r.length == length; });
    if (it == m_ranges.end())
        return ERROR_NOT_LOCKED;
    m_ranges.erase(it);
    off_t start, count;
    if (HostRange(offset, length, start, count))
        ofd::Unlock(fd, start, count);
    return ERROR_SUCCESS;
}

bool ByteRangeLocks::LockedByOther(int fd, uint64_t offset, uint64_t length)
{
    off_t start, count;
    return HostRange(offset, length, start, count) && ofd::HeldByOther(fd, start, count);
}
} // namespace winsim::files
