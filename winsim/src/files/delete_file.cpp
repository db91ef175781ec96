// DeleteFileW: removes a file unless another open of it refuses to share deletion.
#include <fileapi.h>

#include "core/builtin_modules.h"
#include "core/unique_fd.h"
#include "files/existing_path.h"
#include "files/file_info.h"
#include "files/file_security.h"
#include "files/host_error.h"
#include "files/share_modes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

BOOL DeleteFileW(LPCWSTR lpFileName)
{
    if (!lpFileName)
        return winsim::files::Fail(ERROR_PATH_NOT_FOUND);
    winsim::paths::Mapped mapped;
    DWORD error = ERROR_SUCCESS;
    if (!winsim::files::MapExisting(lpFileName, mapped, error))
        return winsim::files::Fail(error);
    winsim::UniqueFd fd(::open(mapped.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    struct stat st;
    if (!fd.Valid() || ::fstat(fd.Get(), &st) != 0)
        return winsim::files::FailFromErrno();
    if (S_ISDIR(st.st_mode) || winsim::files::IsReadOnly(st))
        return winsim::files::Fail(ERROR_ACCESS_DENIED);
    if ((error = winsim::files::CheckAccess(mapped.host, DELETE, fd.Get())) != ERROR_SUCCESS)
        return winsim::files::Fail(error);
    error = winsim::files::RecordShareAccess(fd.Get(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    if (error != ERROR_SUCCESS)
        return winsim::files::Fail(error);
    if (::unlink(mapped.host.c_str()) != 0)
        return winsim::files::FailFromErrno();
    return TRUE;
}

WINSIM_EXPORT("kernel32.dll", DeleteFileW);
