// The file pointer, size and end of a file handle.
#include <fileapi.h>
#include <errhandlingapi.h>

#include "core/builtin_modules.h"
#include "files/file_object.h"
#include "files/host_error.h"

#include <sys/stat.h>
#include <unistd.h>

namespace
{
// Moves the pointer by `distance` from the method's origin, to at most `limit`; the new
// position, or -1 with the thread's last error set (the pointer then stays where it was).
int64_t MovePointer(HANDLE handle, int64_t distance, DWORD method, int64_t limit)
{
    auto file = winsim::files::LookupFile(handle);
    if (!file)
        return -1;
    if (method > FILE_END)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    std::lock_guard<std::mutex> guard(file->PositionLock());
    int fd = file->Fd();
    int64_t origin = 0;
    if (method == FILE_CURRENT)
        origin = ::lseek(fd, 0, SEEK_CUR);
    else if (method == FILE_END)
        origin = ::lseek(fd, 0, SEEK_END);
    if (origin < 0)
    {
        winsim::files::FailFromErrno();
        return -1;
    }
    if ((distance < 0 && origin + distance < 0) || (distance > 0 && origin > INT64_MAX - distance))
    {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return -1;
    }
    int64_t target = origin + distance;
    if (target > limit)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return -1;
    }
    if (::lseek(fd, target, SEEK_SET) < 0)
    {
        winsim::files::FailFromErrno();
        return -1;
    }
    return target;
}

// The size of the file behind a handle, or -1 with the last error set.
int64_t FileSize(HANDLE handle)
{
    auto file = winsim::files::LookupFile(handle);
    if (!file)
        return -1;
    struct stat st;
    if (::fstat(file->Fd(), &st) != 0)
    {
        winsim::files::FailFromErrno();
        return -1;
    }
    return S_ISDIR(st.st_mode) ? 0 : st.st_size;
}
// The low half of a 64-bit result, its high half stored when asked for. A low half equal to the
// failure value (0xFFFFFFFF) comes with last error 0, by which callers tell it from a failure.
template <class High> DWORD LowPart(int64_t value, High* high)
{
    if (high)
        *high = static_cast<High>(static_cast<uint64_t>(value) >> 32);
    if (static_cast<DWORD>(value) == 0xFFFFFFFFu)
        SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(value);
}
} // namespace

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod)
{
    int64_t distance = lpDistanceToMoveHigh ? static_cast<int64_t>((static_cast<uint64_t>(*lpDistanceToMoveHigh) << 32) |
                                                                   static_cast<DWORD>(lDistanceToMove))
                                            : lDistanceToMove;
    // Without a high part the new position must fit in 32 bits.
    int64_t limit = lpDistanceToMoveHigh ? INT64_MAX : 0xFFFFFFFE;
    int64_t position = MovePointer(hFile, distance, dwMoveMethod, limit);
    if (position < 0)
        return INVALID_SET_FILE_POINTER;
    return LowPart(position, lpDistanceToMoveHigh);
}

BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                      DWORD dwMoveMethod)
{
    int64_t position = MovePointer(hFile, liDistanceToMove.QuadPart, dwMoveMethod, INT64_MAX);
    if (position < 0)
        return FALSE;
    if (lpNewFilePointer)
        lpNewFilePointer->QuadPart = position;
    return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    int64_t size = FileSize(hFile);
    if (size < 0)
        return INVALID_FILE_SIZE;
    return LowPart(size, lpFileSizeHigh);
}

BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize)
{
    if (!lpFileSize)
        return winsim::files::Fail(ERROR_INVALID_PARAMETER);
    int64_t size = FileSize(hFile);
    if (size < 0)
        return FALSE;
    lpFileSize->QuadPart = size;
    return TRUE;
}

BOOL SetEndOfFile(HANDLE hFile)
{
    auto file = winsim::files::LookupFile(hFile);
    if (!file)
        return FALSE;
    if (file->IsDirectory() || !(file->Access() & FILE_WRITE_DATA))
        return winsim::files::Fail(ERROR_ACCESS_DENIED);
    std::lock_guard<std::mutex> guard(file->PositionLock());
    off_t position = ::lseek(file->Fd(), 0, SEEK_CUR);
    if (position < 0 || ::ftruncate(file->Fd(), position) != 0)
        return winsim::files::FailFromErrno();
    return TRUE;
}

BOOL FlushFileBuffers(HANDLE hFile)
{
    auto file = winsim::files::LookupFile(hFile);
    if (!file)
        return FALSE;
    if (!file->CanWrite())
        return winsim::files::Fail(ERROR_ACCESS_DENIED);
    if (::fsync(file->Fd()) != 0)
        return winsim::files::FailFromErrno();
    return TRUE;
}

WINSIM_EXPORT("kernel32.dll", SetFilePointer);
WINSIM_EXPORT("kernel32.dll", SetFilePointerEx);
WINSIM_EXPORT("kernel32.dll", GetFileSize);
WINSIM_EXPORT("kernel32.dll", GetFileSizeEx);
WINSIM_EXPORT("kernel32.dll", SetEndOfFile);
WINSIM_EXPORT("kernel32.dll", FlushFileBuffers);
