#include "files/ofd_locks.h"

#include <fcntl.h>

#include <cerrno>

namespace winsim::files::ofd
{
namespace
{
struct flock Range(short type, off_t start, off_t length, short whence = SEEK_SET)
{
    struct flock fl = {};
    fl.l_type = type;
    fl.l_whence = whence;
    fl.l_start = start;
    fl.l_len = length;
    return fl;
}

int Call(int fd, int command, struct flock* fl)
{
    int rc;
    do
        rc = ::fcntl(fd, command, fl);
    while (rc < 0 && errno == EINTR);
    return rc;
}

// An exclusive probe conflicts with every lock of another description, shared or not.
bool Probe(int fd, struct flock fl)
{
    if (Call(fd, F_OFD_GETLK, &fl) != 0)
        return false;
    return fl.l_type != F_UNLCK;
}
} // namespace

bool Lock(int fd, bool exclusive, off_t start, off_t length)
{
    struct flock fl = Range(exclusive ? F_WRLCK : F_RDLCK, start, length);
    return Call(fd, F_OFD_SETLK, &fl) == 0;
}

bool LockWaiting(int fd, bool exclusive, off_t start, off_t length)
{
    struct flock fl = Range(exclusive ? F_WRLCK : F_RDLCK, start, length);
    return Call(fd, F_OFD_SETLKW, &fl) == 0;
}

void Unlock(int fd, off_t start, off_t length)
{
    struct flock fl = Range(F_UNLCK, start, length);
    Call(fd, F_OFD_SETLK, &fl);
}

bool HeldByOther(int fd, off_t start, off_t length)
{
    return Probe(fd, Range(F_WRLCK, start, length));
}

bool HeldByOtherAtEnd(int fd, off_t length)
{
    return Probe(fd, Range(F_WRLCK, 0, length, SEEK_END));
}
} // namespace winsim::files::ofd
