// CreateDirectoryW, RemoveDirectoryW and SHCreateDirectoryExW.
#include <fileapi.h>
#include <shlobj.h>
#include <errhandlingapi.h>

#include "core/builtin_modules.h"
#include "core/paths.h"
#include "files/existing_path.h"
#include "files/file_security.h"
#include "files/host_error.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

namespace
{
namespace fs = std::filesystem;

// Creates the last `count` names of the mapped path, outermost first, each with the descriptor
// its folder passes on (the last with the one of `attributes` when they bring one).
DWORD CreateMissing(const winsim::paths::Mapped& mapped, size_t count, const SECURITY_ATTRIBUTES* attributes)
{
    for (size_t k = count; k > 0; --k)
    {
        fs::path folder = mapped.host;
        for (size_t up = 1; up < k; ++up)
            folder = folder.parent_path();
        std::string sd;
        DWORD error = winsim::files::SecurityForNew(folder.parent_path(), true, k == 1 ? attributes : nullptr, sd);
        if (error != ERROR_SUCCESS)
            return error;
        if (::mkdir(folder.c_str(), 0777) != 0)
        {
            if (errno == EEXIST)
                continue;
            return errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : winsim::files::FromErrno(errno);
        }
        if (!sd.empty() && (error = winsim::files::WriteSecurity(folder, sd)) != ERROR_SUCCESS)
        {
            ::rmdir(folder.c_str());
            return error;
        }
    }
    return ERROR_SUCCESS;
}

bool IsDirectory(const fs::path& host)
{
    std::error_code ec;
    return fs::is_directory(host, ec);
}

// Creates a folder with all its missing parents: the shell's rules (a full path of fewer than
// 248 characters; ERROR_ALREADY_EXISTS for a folder, ERROR_FILE_EXISTS for a file in its place).
DWORD CreateTree(std::u16string_view path, const SECURITY_ATTRIBUTES* attributes)
{
    bool absolute = path.size() >= 3 && path[1] == u':' && (path[2] == u'\\' || path[2] == u'/');
    if (!absolute)
        return ERROR_BAD_PATHNAME;
    if (path.size() >= 248)
        return ERROR_FILENAME_EXCED_RANGE;
    winsim::paths::Mapped mapped;
    DWORD error = ERROR_SUCCESS;
    if (!winsim::paths::Map(path, mapped, error))
        return error;
    if (mapped.missing == 0)
        return IsDirectory(mapped.host) ? ERROR_ALREADY_EXISTS : ERROR_FILE_EXISTS;
    return CreateMissing(mapped, mapped.missing, attributes);
}
} // namespace

BOOL CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes)
{
    if (!lpPathName)
        return winsim::files::Fail(ERROR_INVALID_PARAMETER);
    winsim::paths::Mapped mapped;
    DWORD error = ERROR_SUCCESS;
    if (!winsim::paths::Map(lpPathName, mapped, error))
        return winsim::files::Fail(error);
    if (mapped.missing == 0)
        return winsim::files::Fail(ERROR_ALREADY_EXISTS);
    if (mapped.missing > 1 || !mapped.parentIsDirectory)
        return winsim::files::Fail(ERROR_PATH_NOT_FOUND);
    error = CreateMissing(mapped, 1, lpSecurityAttributes);
    return error == ERROR_SUCCESS ? TRUE : winsim::files::Fail(error);
}

BOOL RemoveDirectoryW(LPCWSTR lpPathName)
{
    winsim::paths::Mapped mapped;
    DWORD error = ERROR_SUCCESS;
    if (!winsim::files::MapExisting(lpPathName, mapped, error))
        return winsim::files::Fail(error);
    if (!IsDirectory(mapped.host))
        return winsim::files::Fail(ERROR_DIRECTORY);
    if (mapped.windows.size() <= 3)
        return winsim::files::Fail(ERROR_ACCESS_DENIED); // a drive root
    if ((error = winsim::files::CheckAccess(mapped.host, DELETE)) != ERROR_SUCCESS)
        return winsim::files::Fail(error);
    if (::rmdir(mapped.host.c_str()) != 0)
        return winsim::files::FailFromErrno();
    return TRUE;
}

int SHCreateDirectoryExW(HWND hwnd, LPCWSTR pszPath, const SECURITY_ATTRIBUTES* psa)
{
    DWORD error = CreateTree(pszPath ? std::u16string_view(pszPath) : std::u16string_view(), psa);
    SetLastError(error);
    return static_cast<int>(error);
}

WINSIM_EXPORT("kernel32.dll", CreateDirectoryW);
WINSIM_EXPORT("kernel32.dll", RemoveDirectoryW);
WINSIM_EXPORT("shell32.dll", SHCreateDirectoryExW);
