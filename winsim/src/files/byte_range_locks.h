// The byte ranges one file handle has locked (LockFile): its own table of exact ranges, for
// the Windows rules (no overlapping locks, unlock only an exact locked range), mirrored as
// host locks on the handle's descriptor so that other handles, in any process, see them.
#pragma once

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
    // it covers the offset of a lock of no bytes this handle holds. Other handles see the locks
    // below the share-record area only, and no locks of no bytes.
    // `writable`: the descriptor is open for writing (exclusive host locks need it).
    DWORD Lock(int fd, bool writable, uint64_t offset, uint64_t length);
    // ERROR_NOT_LOCKED unless the range is exactly one this handle locked.
    DWORD Unlock(int fd, uint64_t offset, uint64_t length);
    // True when another handle has locked a byte of the range.
    static bool LockedByOther(int fd, uint64_t offset, uint64_t length);

private:
    struct Range
    {
        uint64_t offset;
        uint64_t length;
    };
    std::mutex m_lock;
    std::vector<Range> m_ranges;
};
} // namespace winsim::files
