// xOpen under the machine's rules.
#include <winerror.h>

#include "core/guarded.h"
#include "core/host_vfs.h"
#include "core/text.h"
#include "files/file_security.h"
#include "sqlite/file_rules.h"
#include "sqlite/machine_methods.h"
#include "sqlite/machine_names.h"
#include "sqlite/ruled_files.h"
#include "sqlite/temp_names.h"

#include <unistd.h>

#include <cstring>

namespace winsim::sqlite
{
namespace
{
// Where the open goes, decided: the file, what it is to be given, and the record it keeps.
struct Decided
{
    paths::Mapped mapped;
    std::string sd; // the descriptor of a file it makes
    RuledFile record;
};

// The mapping of a new temporary file's name.
DWORD MapTempName(paths::Mapped& mapped)
{
    const std::u16string name = TempName();
    DWORD error = ERROR_PATH_NOT_FOUND;
    return !name.empty() && paths::Map(name, mapped, error) ? ERROR_SUCCESS : error;
}

DWORD Decide(const sqlite3_vfs* vfs, const char* name, int& flags, Decided& decided)
{
    if (!name)
        flags |= SQLITE_OPEN_CREATE | SQLITE_OPEN_EXCLUSIVE;
    if (name ? !MapMachineName(name, decided.mapped) : MapTempName(decided.mapped) != ERROR_SUCCESS)
        return ERROR_ACCESS_DENIED;
    if (DWORD error = DecideOpen(decided.mapped, flags, decided.sd))
        return error;
    RuledFile& record = decided.record;
    record.windows = decided.mapped.windows;
    record.dotLocks = std::strcmp(vfs->zName, "unix-dotfile") == 0;
    record.maxPathname = vfs->mxPathname;
    if (flags & SQLITE_OPEN_MAIN_DB)
    {
        // A database whose shared-memory index the caller may not write (or make) now has its
        // index mapped for reading only, also once another program made it.
        paths::Mapped index;
        std::string unused;
        DWORD error = 0;
        record.readOnlyIndex = !paths::Map(record.windows + u"-shm", index, error) ||
                               DecideWrite(index, unused) != ERROR_SUCCESS;
    }
    // SQLite's own name where it is the host path of the file (a journal's, a log's, a
    // database's that needs nothing added), else one laid out like it.
    const bool ownName = name && name[0] == '/' && !record.readOnlyIndex;
    if (!ownName)
        record.name = LaidOutName(decided.mapped.host.string(),
                                  (flags & SQLITE_OPEN_MAIN_DB) && name && name[0] == '/' ? name : nullptr,
                                  record.readOnlyIndex);
    return ERROR_SUCCESS;
}
} // namespace

int Open(sqlite3_vfs* vfs, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags)
{
    const sqlite3_vfs* host = HostMethodsOf(vfs);
    if (!UnderMachineRules())
        return host->xOpen(vfs, name, file, flags, outFlags);
    file->pMethods = nullptr; // nothing to close
    Decided decided;
    if (Guarded("sqlite", "xOpen", ERROR_INTERNAL_ERROR, [&] { return Decide(vfs, name, flags, decided); }))
        return SQLITE_CANTOPEN;
    const bool dotLocks = decided.record.dotLocks;
    const char* given = KeepRuledFile(file, std::move(decided.record), name);
    const int rc = host->xOpen(vfs, given, file, flags, outFlags);
    if (rc != SQLITE_OK || !file->pMethods)
    {
        ForgetRuledFile(file);
        return rc;
    }
    // A file it made gets its descriptor, or is taken away again; one deleted as it opened
    // has no name left to reach it by.
    if (!decided.sd.empty() && !(flags & SQLITE_OPEN_DELETEONCLOSE) &&
        files::WriteSecurity(decided.mapped.host, decided.sd) != ERROR_SUCCESS)
    {
        file->pMethods->xClose(file);
        file->pMethods = nullptr;
        ForgetRuledFile(file);
        ::unlink(decided.mapped.host.c_str());
        return SQLITE_CANTOPEN;
    }
    GiveMachineMethods(file, dotLocks);
    return rc;
}
} // namespace winsim::sqlite
