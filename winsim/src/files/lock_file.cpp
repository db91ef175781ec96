// LockFile and UnlockFile: exclusive byte-range locks of a file handle.
#include <fileapi.h>

#include "core/builtin_modules.h"
#include "files/file_object.h"
#include "files/host_error.h"

namespace
{
uint64_t Join(DWORD low, DWORD high)
{
    return (static_cast<uint64_t>(high) << 32) | low;
}

// The file handle a lock call may use: a file opened for reading or writing.
std::shared_ptr<winsim::files::FileObject> LockableFile(HANDLE handle)
{
    auto file = winsim::files::LookupFile(handle);
    if (!file)
        return nullptr;
    if (file->IsDirectory())
    {
        winsim::files::Fail(ERROR_INVALID_FUNCTION);
        return nullptr;
    }
    if (!file->CanRead() && !file->CanWrite())
    {
        winsim::files::Fail(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return file;
}
} // namespace

BOOL LockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh, DWORD nNumberOfBytesToLockLow,
              DWORD nNumberOfBytesToLockHigh)
{
    auto file = LockableFile(hFile);
    if (!file)
        return FALSE;
    DWORD error = file->Locks().Lock(file->Fd(), file->CanWrite(), Join(dwFileOffsetLow, dwFileOffsetHigh),
                                     Join(nNumberOfBytesToLockLow, nNumberOfBytesToLockHigh));
    return error == ERROR_SUCCESS ? TRUE : winsim::files::Fail(error);
}

BOOL UnlockFile(HANDLE hFile, DWORD dwFileOffsetLow, DWORD dwFileOffsetHigh, DWORD nNumberOfBytesToUnlockLow,
                DWORD nNumberOfBytesToUnlockHigh)
{
    auto file = LockableFile(hFile);
    if (!file)
        return FALSE;
    DWORD error = file->Locks().Unlock(file->Fd(), Join(dwFileOffsetLow, dwFileOffsetHigh),
                                       Join(nNumberOfBytesToUnlockLow, nNumberOfBytesToUnlockHigh));
    return error == ERROR_SUCCESS ? TRUE : winsim::files::Fail(error);
}

WINSIM_EXPORT("kernel32.dll", LockFile);
WINSIM_EXPORT("kernel32.dll", UnlockFile);
