#include "sqlite/file_rules.h"

#include <winerror.h>

#include "files/file_info.h"
#include "files/file_security.h"

#include <sqlite3.h>
#include <sys/stat.h>

namespace winsim::sqlite
{
namespace
{
bool Exists(const paths::Mapped& mapped, struct stat& st)
{
    return mapped.missing == 0 && ::stat(mapped.host.c_str(), &st) == 0;
}

DWORD MayWrite(const paths::Mapped& mapped, const struct stat& st)
{
    if (files::IsReadOnly(st))
        return ERROR_ACCESS_DENIED;
    return files::CheckAccess(mapped.host, FILE_GENERIC_READ | FILE_GENERIC_WRITE);
}

DWORD MayMake(const paths::Mapped& mapped, bool folder, std::string& sd)
{
    if (mapped.missing != 1 || !mapped.parentIsDirectory)
        return ERROR_PATH_NOT_FOUND;
    return files::SecurityForNew(mapped.host.parent_path(), folder, nullptr, sd);
}
} // namespace

DWORD DecideOpen(const paths::Mapped& mapped, int& flags, std::string& sd)
{
    struct stat st;
    if (!Exists(mapped, st))
        return flags & SQLITE_OPEN_CREATE ? MayMake(mapped, false, sd) : ERROR_SUCCESS; // else SQLite finds it missing
    if ((flags & SQLITE_OPEN_DELETEONCLOSE) && DecideDelete(mapped) != ERROR_SUCCESS)
        return ERROR_ACCESS_DENIED;
    if ((flags & SQLITE_OPEN_READWRITE) && MayWrite(mapped, st) != ERROR_SUCCESS)
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    else if (flags & SQLITE_OPEN_READWRITE)
        return ERROR_SUCCESS;
    return files::CheckAccess(mapped.host, FILE_GENERIC_READ);
}

DWORD DecideWrite(const paths::Mapped& mapped, std::string& sd)
{
    struct stat st;
    return Exists(mapped, st) ? MayWrite(mapped, st) : MayMake(mapped, false, sd);
}

DWORD DecideRead(const paths::Mapped& mapped)
{
    struct stat st;
    return Exists(mapped, st) ? files::CheckAccess(mapped.host, FILE_GENERIC_READ) : ERROR_FILE_NOT_FOUND;
}

DWORD DecideDelete(const paths::Mapped& mapped)
{
    struct stat st;
    if (!Exists(mapped, st))
        return ERROR_FILE_NOT_FOUND;
    if (S_ISDIR(st.st_mode) || files::IsReadOnly(st))
        return ERROR_ACCESS_DENIED;
    return files::CheckAccess(mapped.host, DELETE);
}

DWORD DecideNewFolderBeside(const paths::Mapped& mapped)
{
    std::string sd;
    return files::SecurityForNew(mapped.host.parent_path(), true, nullptr, sd);
}
} // namespace winsim::sqlite
