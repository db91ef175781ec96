#include "sqlite/machine_open.h"

#include <winerror.h>

#include "core/guarded.h"
#include "core/paths.h"
#include "core/process_context.h"
#include "core/sqlite_library.h"
#include "files/file_info.h"
#include "files/file_security.h"
#include "sqlite/host_methods.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace winsim::sqlite
{
namespace
{
// What the caller may open of a file of the machine's drives, as CreateFileW decides it: on
// a file that exists, writing needs the file not marked read-only and its DACL's write
// rights, else it is opened for reading, as SQLite opens a file the system write-protects;
// reading needs the DACL's read rights. A file to be made needs the folder's right to add one
// and gets the descriptor the folder passes on (`sd`). ERROR_SUCCESS with `flags` narrowed,
// or ERROR_ACCESS_DENIED. A file outside the drives is no file a program of the machine can
// name (ERROR_ACCESS_DENIED), the layer's own machine.db aside; a host program's is SQLite's
// to open as it asks.
DWORD Decide(const std::filesystem::path& host, int& flags, std::string& sd)
{
    if (paths::ToWindows(host).empty())
        return process::Current().startedInMachine && !OpeningOwnStore() ? ERROR_ACCESS_DENIED : ERROR_SUCCESS;
    struct stat st;
    if (::stat(host.c_str(), &st) != 0)
    {
        if (!(flags & SQLITE_OPEN_CREATE))
            return ERROR_SUCCESS; // SQLite finds it missing
        return files::SecurityForNew(host.parent_path(), false, nullptr, sd);
    }
    if (flags & SQLITE_OPEN_READWRITE)
    {
        if (!files::IsReadOnly(st) && files::CheckAccess(host, FILE_GENERIC_READ | FILE_GENERIC_WRITE) == ERROR_SUCCESS)
            return ERROR_SUCCESS;
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    return files::CheckAccess(host, FILE_GENERIC_READ);
}

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    const auto hostOpen = HostMethodsOf(vfs).open;
    std::string sd;
    if (!hostOpen || (name && Guarded("sqlite", "xOpen", ERROR_INTERNAL_ERROR, [&] { return Decide(name, flags, sd); })))
    {
        file->pMethods = nullptr; // nothing to close
        return SQLITE_CANTOPEN;
    }
    int rc = hostOpen(vfs, name, file, flags, outFlags);
    // A file it made gets its descriptor, or is taken away again.
    if (rc == SQLITE_OK && !sd.empty() && files::WriteSecurity(name, sd) != ERROR_SUCCESS)
    {
        if (file->pMethods)
            file->pMethods->xClose(file);
        file->pMethods = nullptr;
        ::unlink(name);
        return SQLITE_CANTOPEN;
    }
    return rc;
}
} // namespace

void OpenUnderMachineRules(sqlite3_vfs* vfs)
{
    if (vfs->xOpen != &Open && HostMethodsOf(vfs).open)
        vfs->xOpen = &Open;
}
} // namespace winsim::sqlite
