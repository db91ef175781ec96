// xDelete, xAccess and xFullPathname under the machine's rules.
#include <errhandlingapi.h>
#include <fileapi.h>
#include <winerror.h>

#include "core/guarded.h"
#include "core/host_vfs.h"
#include "core/text.h"
#include "core/unique_fd.h"
#include "files/file_info.h"
#include "files/file_security.h"
#include "sqlite/machine_methods.h"
#include "sqlite/machine_names.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace winsim::sqlite
{
namespace
{
// The caller's answer to xAccess's question about a file that exists.
bool Allowed(const paths::Mapped& mapped, int flags)
{
    struct stat st;
    if (::stat(mapped.host.c_str(), &st) != 0)
        return false;
    switch (flags)
    {
    case SQLITE_ACCESS_EXISTS:
        // As SQLite's own: an empty file is taken for none.
        return files::CheckAccess(mapped.host, FILE_READ_ATTRIBUTES) == ERROR_SUCCESS &&
               (!S_ISREG(st.st_mode) || st.st_size > 0);
    case SQLITE_ACCESS_READWRITE:
        return !files::IsReadOnly(st) &&
               files::CheckAccess(mapped.host, FILE_GENERIC_READ | FILE_GENERIC_WRITE) == ERROR_SUCCESS;
    default:
        return files::CheckAccess(mapped.host, FILE_GENERIC_READ) == ERROR_SUCCESS;
    }
}

// Writes what the folder holding `host` holds to the disk.
void SyncFolder(const std::filesystem::path& host)
{
    UniqueFd folder(::open(host.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (folder)
        ::fsync(folder.Get());
}
} // namespace

int Delete(sqlite3_vfs* vfs, const char* name, int syncFolder)
{
    if (!UnderMachineRules())
        return HostMethodsOf(vfs)->xDelete(vfs, name, syncFolder);
    int rc = SQLITE_IOERR_DELETE;
    Guarded("sqlite", "xDelete", ERROR_INTERNAL_ERROR, [&]() -> DWORD {
        paths::Mapped mapped;
        if (!MapMachineName(name, mapped))
        {
            rc = SQLITE_IOERR_DELETE_NOENT;
            return ERROR_FILE_NOT_FOUND;
        }
        if (!DeleteFileW(mapped.windows.c_str()))
        {
            const DWORD error = GetLastError();
            rc = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? SQLITE_IOERR_DELETE_NOENT
                                                                                : SQLITE_IOERR_DELETE;
            return error;
        }
        if (syncFolder)
            SyncFolder(mapped.host);
        rc = SQLITE_OK;
        return DWORD{ERROR_SUCCESS};
    });
    return rc;
}

int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out)
{
    if (!UnderMachineRules())
        return HostMethodsOf(vfs)->xAccess(vfs, name, flags, out);
    *out = 0;
    Guarded("sqlite", "xAccess", ERROR_INTERNAL_ERROR, [&]() -> DWORD {
        paths::Mapped mapped;
        *out = MapMachineName(name, mapped) && mapped.missing == 0 && Allowed(mapped, flags);
        return DWORD{ERROR_SUCCESS};
    });
    return SQLITE_OK;
}

int FullPathname(sqlite3_vfs* vfs, const char* name, int size, char* out)
{
    const bool ruled = UnderMachineRules();
    if (!ruled && !IsWindowsPath(name))
        return HostMethodsOf(vfs)->xFullPathname(vfs, name, size, out);
    std::string text;
    Guarded("sqlite", "xFullPathname", ERROR_INTERNAL_ERROR, [&]() -> DWORD {
        paths::Mapped mapped;
        DWORD error = 0;
        if (ruled ? MapMachineName(name, mapped) : paths::Map(text::FromUtf8(name), mapped, error))
            text = mapped.host.string();
        return DWORD{ERROR_SUCCESS};
    });
    if (text.empty() || static_cast<int>(text.size()) + 1 > size)
        return SQLITE_CANTOPEN;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return SQLITE_OK;
}
} // namespace winsim::sqlite
