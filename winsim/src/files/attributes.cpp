// GetFileAttributesW.
#include <fileapi.h>

#include "core/builtin_modules.h"
#include "files/existing_path.h"
#include "files/file_info.h"
#include "files/file_security.h"
#include "files/host_error.h"

DWORD GetFileAttributesW(LPCWSTR lpFileName)
{
    winsim::paths::Mapped mapped;
    DWORD error = ERROR_SUCCESS;
    DWORD attributes = 0;
    if (!winsim::files::MapExisting(lpFileName, mapped, error))
        winsim::files::Fail(error);
    else if ((error = winsim::files::CheckAccess(mapped.host, FILE_READ_ATTRIBUTES)) != ERROR_SUCCESS)
        winsim::files::Fail(error);
    else if (!winsim::files::Attributes(mapped.host, attributes))
        winsim::files::FailFromErrno();
    else
        return attributes;
    return INVALID_FILE_ATTRIBUTES;
}

WINSIM_EXPORT("kernel32.dll", GetFileAttributesW);
