// ReadFile and WriteFile on file handles: at the file pointer, or at the offset an OVERLAPPED
// gives (the handles are synchronous: the call completes before it returns).
#include <fileapi.h>

#include "core/builtin_modules.h"
#include "files/file_object.h"
#include "files/host_error.h"

#include <cerrno>
#include <unistd.h>

namespace
{
using winsim::files::FileObject;

// The offset an OVERLAPPED names; all bits set in both halves means the end of the file.
bool OverlappedOffset(const OVERLAPPED* ov, int fd, off_t& offset)
{
    if (ov->Offset == 0xFFFFFFFFu && ov->OffsetHigh == 0xFFFFFFFFu)
    {
        offset = ::lseek(fd, 0, SEEK_END);
        return offset >= 0;
    }
    offset = static_cast<off_t>((static_cast<uint64_t>(ov->OffsetHigh) << 32) | ov->Offset);
    return offset >= 0;
}

void Complete(OVERLAPPED* ov, DWORD done)
{
    if (ov)
    {
        ov->Internal = 0;
        ov->InternalHigh = done;
    }
}

// The offset of a write through a descriptor open with O_APPEND: each write lands at the end
// of the file as it is then, and leaves the file pointer after it.
constexpr off_t kAtEnd = -1;

// Reads or writes `size` bytes at `offset` as far as the file allows; -1 with errno on failure.
ssize_t Transfer(bool write, int fd, void* buffer, size_t size, off_t offset)
{
    size_t done = 0;
    while (done < size)
    {
        char* at = static_cast<char*>(buffer) + done;
        ssize_t n = offset == kAtEnd ? ::write(fd, at, size - done)
                    : write          ? ::pwrite(fd, at, size - done, offset + static_cast<off_t>(done))
                                     : ::pread(fd, at, size - done, offset + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

// What a transfer's end tells the caller: how much was done, and the error of a short one.
BOOL Finish(bool write, DWORD size, ssize_t done, LPDWORD transferred, LPOVERLAPPED ov)
{
    if (done < 0)
        return winsim::files::FailFromErrno();
    if (transferred)
        *transferred = static_cast<DWORD>(done);
    Complete(ov, static_cast<DWORD>(done));
    // A read at an offset at or past the end reports the end, as the file pointer's read does not.
    if (!write && ov && size && done == 0)
        return winsim::files::Fail(ERROR_HANDLE_EOF);
    if (write && static_cast<DWORD>(done) < size)
        return winsim::files::Fail(ERROR_DISK_FULL);
    return TRUE;
}

BOOL ReadOrWrite(bool write, HANDLE handle, void* buffer, DWORD size, LPDWORD transferred, LPOVERLAPPED ov)
{
    if (transferred)
        *transferred = 0;
    auto file = winsim::files::LookupFile(handle);
    if (!file)
        return FALSE;
    if (file->IsDirectory())
        return winsim::files::Fail(ERROR_INVALID_FUNCTION);
    if (write ? !file->CanWrite() : !file->CanRead())
        return winsim::files::Fail(ERROR_ACCESS_DENIED);
    if (!buffer && size)
        return winsim::files::Fail(write ? ERROR_INVALID_USER_BUFFER : ERROR_NOACCESS);

    std::lock_guard<std::mutex> guard(file->PositionLock());
    int fd = file->Fd();
    // A file of a drive opened to append only has O_APPEND on its descriptor (CreateFileW): the
    // host puts each write at the end, so the end need not be looked up first nor the pointer
    // moved after.
    if (write && file->AppendOnly() && !file->HostPath().empty())
    {
        if (size && winsim::files::ByteRangeLocks::LockedByOtherAtEnd(fd, size))
            return winsim::files::Fail(ERROR_LOCK_VIOLATION);
        return Finish(write, size, Transfer(write, fd, buffer, size, kAtEnd), transferred, ov);
    }
    off_t offset = -1;
    if (write && file->AppendOnly())
        offset = ::lseek(fd, 0, SEEK_END);
    else if (!ov)
        offset = ::lseek(fd, 0, SEEK_CUR);
    else if (!OverlappedOffset(ov, fd, offset))
        offset = -1;
    if (offset < 0)
        return winsim::files::Fail(ERROR_INVALID_PARAMETER);
    if (size && winsim::files::ByteRangeLocks::LockedByOther(fd, static_cast<uint64_t>(offset), size))
        return winsim::files::Fail(ERROR_LOCK_VIOLATION);

    ssize_t done = Transfer(write, fd, buffer, size, offset);
    if (done >= 0)
        ::lseek(fd, offset + done, SEEK_SET);
    return Finish(write, size, done, transferred, ov);
}
} // namespace

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped)
{
    return ReadOrWrite(false, hFile, lpBuffer, nNumberOfBytesToRead, lpNumberOfBytesRead, lpOverlapped);
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped)
{
    return ReadOrWrite(true, hFile, const_cast<void*>(lpBuffer), nNumberOfBytesToWrite, lpNumberOfBytesWritten,
                       lpOverlapped);
}

WINSIM_EXPORT("kernel32.dll", ReadFile);
WINSIM_EXPORT("kernel32.dll", WriteFile);
