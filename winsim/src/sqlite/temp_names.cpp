#include "sqlite/temp_names.h"

#include <errhandlingapi.h>
#include <fileapi.h>
#include <knownfolders.h>

#include "shell/profile_folders.h"

#include <cstdio>
#include <random>

namespace winsim::sqlite
{
namespace
{
// The folder and each missing folder above it, made under the caller's token.
bool MakeFolders(const std::u16string& folder)
{
    for (size_t at = folder.find(u'\\', 3); ; at = folder.find(u'\\', at + 1))
    {
        const std::u16string level = folder.substr(0, at);
        if (GetFileAttributesW(level.c_str()) == INVALID_FILE_ATTRIBUTES && !CreateDirectoryW(level.c_str(), nullptr) &&
            GetLastError() != ERROR_ALREADY_EXISTS)
            return false;
        if (at == std::u16string::npos)
            return true;
    }
}
} // namespace

std::u16string TempName()
{
    const auto local = shell::KnownFolder(FOLDERID_LocalAppData);
    if (!local)
        return {};
    const std::u16string folder = *local + u"\\Temp";
    if (!MakeFolders(folder))
        return {};
    static thread_local std::mt19937_64 random{std::random_device{}()};
    char digits[17];
    std::snprintf(digits, sizeof digits, "%016llx", static_cast<unsigned long long>(random()));
    return folder + u"\\etilqs_" + std::u16string(digits, digits + 16);
}
} // namespace winsim::sqlite
