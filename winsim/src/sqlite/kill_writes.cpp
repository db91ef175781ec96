#include "sqlite/kill_writes.h"

#include "core/kill_point.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>

namespace winsim::sqlite
{
namespace
{
void Count()
{
    kill_point::Before(kill_point::Kind::Database);
}

ssize_t Write(int fd, const void* data, size_t size)
{
    Count();
    return ::write(fd, data, size);
}

ssize_t Pwrite(int fd, const void* data, size_t size, off_t at)
{
    Count();
    return ::pwrite(fd, data, size, at);
}

ssize_t Pwrite64(int fd, const void* data, size_t size, off64_t at)
{
    Count();
    return ::pwrite64(fd, data, size, at);
}

int Ftruncate(int fd, off_t size)
{
    Count();
    return ::ftruncate(fd, size);
}

int Unlink(const char* path)
{
    Count();
    return ::unlink(path);
}
} // namespace

void CountWrites(sqlite3_vfs* first)
{
    if (!kill_point::Armed())
        return;
    // The unix file systems of one library share one table of the system's calls.
    for (sqlite3_vfs* vfs = first; vfs; vfs = vfs->pNext)
    {
        if (std::strncmp(vfs->zName, "unix", 4) != 0 || vfs->iVersion < 3 || !vfs->xSetSystemCall)
            continue;
        const struct
        {
            const char* name;
            sqlite3_syscall_ptr call;
        } calls[] = {{"write", reinterpret_cast<sqlite3_syscall_ptr>(&Write)},
                     {"pwrite", reinterpret_cast<sqlite3_syscall_ptr>(&Pwrite)},
                     {"pwrite64", reinterpret_cast<sqlite3_syscall_ptr>(&Pwrite64)},
                     {"ftruncate", reinterpret_cast<sqlite3_syscall_ptr>(&Ftruncate)},
                     {"unlink", reinterpret_cast<sqlite3_syscall_ptr>(&Unlink)}};
        for (const auto& call : calls)
            vfs->xSetSystemCall(vfs, call.name, call.call); // a call this build does not make is left
        return;
    }
}
} // namespace winsim::sqlite
