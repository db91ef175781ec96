// Byte-range locks of one host open file description (Linux OFD locks). They are seen by every
// process of the host and go when the descriptor is closed, whether its process ends cleanly
// or not, so they carry what the machine's processes must know of each other's opens.
#pragma once

#include <sys/types.h>

namespace winsim::files::ofd
{
// Locks [start, start + length) shared (read) or exclusive (write, which needs a descriptor
// open for writing). False with errno set when the range is held or the call fails.
bool Lock(int fd, bool exclusive, off_t start, off_t length);
// Locks [start, start + length) like Lock, waiting while another description holds it.
bool LockWaiting(int fd, bool exclusive, off_t start, off_t length);
// Releases [start, start + length) of this descriptor's locks.
void Unlock(int fd, off_t start, off_t length);
// True when another open file description holds a lock overlapping [start, start + length).
bool HeldByOther(int fd, off_t start, off_t length);
// The same for the `length` bytes from the end of the file on, wherever the end is when the
// host looks: one call where finding the end first would be two.
bool HeldByOtherAtEnd(int fd, off_t length);

// Byte ranges from here on are reserved for the share-mode records; data-range locks stay below.
constexpr off_t kShareRecordBase = off_t(1) << 62;
// After the share-mode records, one byte per handle that has entries in the file's lock record
// (lock_record.h): the handle holds a shared lock on its byte while it has them.
constexpr off_t kLockOwnerBase = kShareRecordBase + 64;
constexpr off_t kLockOwnerSpan = off_t(1) << 48;
} // namespace winsim::files::ofd
