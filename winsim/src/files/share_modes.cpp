#include "files/share_modes.h"

#include "files/ofd_locks.h"

#include <winerror.h>

namespace winsim::files
{
namespace
{
// The three kinds of access a share mode governs, with the share flag that admits each.
struct Kind
{
    ACCESS_MASK access;
    DWORD share;
};
constexpr Kind kKinds[] = {
    {FILE_READ_DATA | FILE_EXECUTE, FILE_SHARE_READ},
    {FILE_WRITE_DATA | FILE_APPEND_DATA, FILE_SHARE_WRITE},
    {DELETE, FILE_SHARE_DELETE},
};

// Byte i of the record says "uses kind i", byte 3 + i "does not share kind i".
constexpr unsigned kRecordBytes = 6;
unsigned UsesBit(size_t kind)
{
    return 1u << kind;
}
unsigned DeniesBit(size_t kind)
{
    return 1u << (3 + kind);
}

// Calls `each(start, length)` for each run of adjacent record bytes set in `bits`, so that one
// host call covers a run.
template <class Each> void ForEachRun(unsigned bits, Each each)
{
    for (unsigned i = 0; i < kRecordBytes;)
    {
        if (!(bits & (1u << i)))
        {
            ++i;
            continue;
        }
        unsigned end = i;
        while (end < kRecordBytes && (bits & (1u << end)))
            ++end;
        each(ofd::kShareRecordBase + static_cast<off_t>(i), static_cast<off_t>(end - i));
        i = end;
    }
}
} // namespace

DWORD RecordShareAccess(int fd, ACCESS_MASK access, DWORD shareMode)
{
    // What this open records, and the others' bytes that conflict with it: a kind it uses
    // against their refusals of it, a kind it refuses against their uses of it.
    unsigned record = 0;
    unsigned conflicting = 0;
    bool any = false;
    for (size_t i = 0; i < 3; ++i)
    {
        bool uses = (access & kKinds[i].access) != 0;
        bool denies = !(shareMode & kKinds[i].share);
        any = any || uses;
        record |= (uses ? UsesBit(i) : 0) | (denies ? DeniesBit(i) : 0);
        conflicting |= (uses ? DeniesBit(i) : 0) | (denies ? UsesBit(i) : 0);
    }
    if (!any)
        return ERROR_SUCCESS;

    // Take the record first, then look at the others': of two opens racing, at least one
    // sees the other.
    ForEachRun(record, [fd](off_t start, off_t length) { ofd::Lock(fd, false, start, length); });
    bool conflict = false;
    ForEachRun(conflicting, [fd, &conflict](off_t start, off_t length) {
        conflict = conflict || ofd::HeldByOther(fd, start, length);
    });
    if (conflict)
    {
        ofd::Unlock(fd, ofd::kShareRecordBase, kRecordBytes);
        return ERROR_SHARING_VIOLATION;
    }
    return ERROR_SUCCESS;
}
} // namespace winsim::files
