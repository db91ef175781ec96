// The machine-wide record of the locks of one file that host locks cannot carry: locks of no
// bytes, and locks that reach the offsets kept for the share-mode records. It is a side file in
// the machine folder named after the file's host identity, read and changed under a host lock
// on it. Each entry names its owner, a byte of the file itself (ofd::kLockOwnerBase + owner) on
// which the entry's handle holds a host lock: when the handle closes, or its process ends in
// any way, that lock goes and the entry is dead. Dead entries count for nothing and their
// places are reused, so a crashed holder's locks are dropped without a clean-up pass.
#pragma once

#include "core/unique_fd.h"
#include "files/lock_range.h"

#include <winerror.h>
#include <winnt.h>

#include <cstdint>
#include <vector>

namespace winsim::files
{
class LockRecord
{
public:
    // Opens the record of the file on `file` and takes its host lock: shared to look at the
    // record, exclusive to change it. Error() is the Windows error when either failed.
    LockRecord(int file, bool exclusive);
    DWORD Error() const { return m_error; }

    // True when a live entry of an owner other than `self` conflicts with a new lock of `wanted`.
    bool HeldByOther(uint64_t self, const LockRange& wanted) const;
    // Gives a handle of the file an owner: a byte no live handle holds, now locked on `file`,
    // with the entries a dead holder of the same byte left dropped.
    DWORD ClaimOwner(uint64_t& owner);
    DWORD Add(uint64_t owner, const LockRange& range);
    // Drops the entry of `owner` for exactly `range`, if there is one.
    DWORD Remove(uint64_t owner, const LockRange& range);

    // Gives up an owner's byte, once the handle has no entries left.
    static void ReleaseOwner(int file, uint64_t owner);
    // True when a handle other than the one on `file` holds an owner byte, and so may have
    // entries in the record.
    static bool OthersRecorded(int file);

private:
    struct Entry
    {
        uint64_t offset;
        uint64_t length;
        uint64_t owner; // 0: a free place
    };
    bool Alive(uint64_t owner, uint64_t self) const;
    DWORD Store(size_t index, const Entry& entry);

    int m_file;
    UniqueFd m_record;
    std::vector<Entry> m_entries;
    DWORD m_error = ERROR_SUCCESS;
};
} // namespace winsim::files
