#include "files/byte_range_locks.h"

#include "files/lock_record.h"
#include "files/ofd_locks.h"

#include <winerror.h>

#include <algorithm>
#include <optional>

namespace winsim::files
{
namespace
{
// The part of a range that host locks can carry: below the share-mode records.
bool HostRange(const LockRange& range, off_t& start, off_t& count)
{
    const uint64_t limit = static_cast<uint64_t>(ofd::kShareRecordBase);
    uint64_t end = range.length > UINT64_MAX - range.offset ? UINT64_MAX : range.offset + range.length;
    end = std::min(end, limit);
    if (range.offset >= end)
        return false;
    start = static_cast<off_t>(range.offset);
    count = static_cast<off_t>(end - range.offset);
    return true;
}

// Whether a range goes into the file's lock record: host locks leave it out in whole or in part.
bool Recorded(const LockRange& range)
{
    const uint64_t limit = static_cast<uint64_t>(ofd::kShareRecordBase);
    return range.length == 0 || range.offset >= limit || range.length > limit - range.offset;
}

// Takes the host part of a range; ERROR_LOCK_VIOLATION when another handle holds a byte of it.
// Any other lock refuses an exclusive host lock; a shared one (on a descriptor open for reading
// only) is refused only by exclusive ones, so the others' shared locks are looked for first.
DWORD TakeHostRange(int fd, bool writable, const LockRange& range)
{
    off_t start, count;
    if (!HostRange(range, start, count))
        return ERROR_SUCCESS;
    if ((!writable && ofd::HeldByOther(fd, start, count)) || !ofd::Lock(fd, writable, start, count))
        return ERROR_LOCK_VIOLATION;
    return ERROR_SUCCESS;
}

void ReleaseHostRange(int fd, const LockRange& range)
{
    off_t start, count;
    if (HostRange(range, start, count))
        ofd::Unlock(fd, start, count);
}
} // namespace

DWORD ByteRangeLocks::Lock(int fd, bool writable, uint64_t offset, uint64_t length)
{
    if (length != 0 && length - 1 > UINT64_MAX - offset)
        return ERROR_INVALID_LOCK_RANGE;
    const LockRange wanted{offset, length};
    std::lock_guard<std::mutex> guard(m_lock);
    for (const LockRange& r : m_ranges)
        if (Conflicts(r, wanted))
            return ERROR_LOCK_VIOLATION;

    // A range that host locks carry whole looks at the record only for other handles' locks of
    // no bytes. One of those added meanwhile counts as taken after it, which is sound: a lock
    // of no bytes is refused nowhere.
    const bool recorded = Recorded(wanted);
    std::optional<LockRecord> record;
    if (recorded || LockRecord::OthersRecorded(fd))
    {
        record.emplace(fd, recorded);
        if (record->Error() != ERROR_SUCCESS)
            return record->Error();
        if (record->HeldByOther(m_owner, wanted))
            return ERROR_LOCK_VIOLATION;
    }
    if (DWORD error = TakeHostRange(fd, writable, wanted); error != ERROR_SUCCESS)
        return error;
    if (recorded)
    {
        DWORD error = m_owner == 0 ? record->ClaimOwner(m_owner) : ERROR_SUCCESS;
        if (error == ERROR_SUCCESS)
            error = record->Add(m_owner, wanted);
        if (error != ERROR_SUCCESS)
        {
            ReleaseHostRange(fd, wanted);
            DropOwnerWhenUnused(fd);
            return error;
        }
    }
    m_ranges.push_back(wanted);
    return ERROR_SUCCESS;
}

DWORD ByteRangeLocks::Unlock(int fd, uint64_t offset, uint64_t length)
{
    const LockRange range{offset, length};
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = std::find(m_ranges.begin(), m_ranges.end(), range);
    if (it == m_ranges.end())
        return ERROR_NOT_LOCKED;
    if (Recorded(range))
    {
        LockRecord record(fd, true);
        DWORD error = record.Error() != ERROR_SUCCESS ? record.Error() : record.Remove(m_owner, range);
        if (error != ERROR_SUCCESS)
            return error;
    }
    m_ranges.erase(it);
    ReleaseHostRange(fd, range);
    DropOwnerWhenUnused(fd);
    return ERROR_SUCCESS;
}

void ByteRangeLocks::DropOwnerWhenUnused(int fd)
{
    if (m_owner != 0 && std::none_of(m_ranges.begin(), m_ranges.end(), Recorded))
    {
        LockRecord::ReleaseOwner(fd, m_owner);
        m_owner = 0;
    }
}

bool ByteRangeLocks::LockedByOther(int fd, uint64_t offset, uint64_t length)
{
    off_t start, count;
    return HostRange({offset, length}, start, count) && ofd::HeldByOther(fd, start, count);
}

bool ByteRangeLocks::LockedByOtherAtEnd(int fd, uint64_t length)
{
    // The end of a host file lies far below the share-record area, so the range is all below it.
    off_t start, count;
    return HostRange({0, length}, start, count) && ofd::HeldByOtherAtEnd(fd, count);
}
} // namespace winsim::files
