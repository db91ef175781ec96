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
off_t UsesByte(size_t kind)
{
    return ofd::kShareRecordBase + static_cast<off_t>(kind);
}
off_t DeniesByte(size_t kind)
{
    return ofd::kShareRecordBase + 3 + static_cast<off_t>(kind);
}
} // namespace

DWORD RecordShareAccess(int fd, ACCESS_MASK access, DWORD shareMode)
{
    bool uses[3];
    bool any = false;
    for (size_t i = 0; i < 3; ++i)
    {
        uses[i] = (access & kKinds[i].access) != 0;
        any = any || uses[i];
    }
    if (!any)
        return ERROR_SUCCESS;

    // Take the record first, then look at the others': of two opens racing, at least one
    // sees the other.
    for (size_t i = 0; i < 3; ++i)
    {
        if (uses[i])
            ofd::Lock(fd, false, UsesByte(i), 1);
        if (!(shareMode & kKinds[i].share))
            ofd::Lock(fd, false, DeniesByte(i), 1);
    }
    for (size_t i = 0; i < 3; ++i)
    {
        bool conflict = (uses[i] && ofd::HeldByOther(fd, DeniesByte(i), 1)) ||
                        (!(shareMode & kKinds[i].share) && ofd::HeldByOther(fd, UsesByte(i), 1));
        if (conflict)
        {
            ofd::Unlock(fd, ofd::kShareRecordBase, 6);
            return ERROR_SHARING_VIOLATION;
        }
    }
    return ERROR_SUCCESS;
}
} // namespace winsim::files
