// The byte ranges one file handle has locked (LockFile): its own table of exact ranges, for
// the Windows rules (no overlapping locks, unlock only an exact locked range). Other handles,
// in any process of the machine, see them through host locks on the handle's descriptor and,
// for what host locks cannot carry (locks of no bytes, locks that reach the share-record area),
// through the file's lock record.
#pragma once

#include "files/lock_range.h"

#include <winnt.h>

#include <cstdint>
#include <mutex>
#include <vector>

namespace winsim::files
{
class ByteRangeLocks
{
public:
    // ERROR_LOCK_VIOLATION when any byte of the range is locked already, by any handle, or when
    // it covers the offset of a lock of no bytes any handle holds; ERROR_INVALID_LOCK_RANGE,
    // and nothing locked, for a range that runs past the last offset (2^64 - 1).
    // `writable`: the descriptor is open for writing (exclusive host locks need it).
    DWORD Lock(int fd, bool writable, uint64_t offset, uint64_t length);
    // ERROR_NOT_LOCKED unless the range is exactly one this handle locked.
    DWORD Unlock(int fd, uint64_t offset, uint64_t length);
    // True when another handle has locked a byte of the range below the share-record area.
    static bool LockedByOther(int fd, uint64_t offset, uint64_t length);
    // The same for the `length` bytes from the end of the file on (where an append lands).
    static bool LockedByOtherAtEnd(int fd, uint64_t length);

private:
    // Gives up the owner once no range of this handle is in the record.
    void DropOwnerWhenUnused(int fd);

    std::mutex m_lock;
    std::vector<LockRange> m_ranges;
    // The owner of this handle's entries in the file's lock record; 0 while it has none.
    uint64_t m_owner = 0;
};
} // namespace winsim::files
