#include "loader/module_search.h"

#include "core/builtin_modules.h"
#include "core/paths.h"
#include "core/process_context.h"
#include "core/text.h"
#include "loader/system_folder.h"

#include <winerror.h>

#include <sys/stat.h>
#include <vector>

namespace winsim::loader
{
namespace
{
bool IsBareName(std::u16string_view name)
{
    return name.find_first_of(u"\\/:") == std::u16string_view::npos;
}

// ".dll" is added to a bare name without an extension; a trailing "." means none.
std::u16string WithDefaultExtension(std::u16string_view name)
{
    if (!name.empty() && name.back() == u'.')
        return std::u16string(name.substr(0, name.size() - 1));
    if (name.find(u'.') == std::u16string_view::npos)
        return std::u16string(name) + u".dll";
    return std::u16string(name);
}

std::u16string FolderOf(std::u16string_view path)
{
    auto slash = path.rfind(u'\\');
    return std::u16string(slash == std::u16string_view::npos ? std::u16string_view() : path.substr(0, slash));
}

std::vector<std::u16string> SearchFolders()
{
    std::vector<std::u16string> folders;
    auto programFolder = FolderOf(Program().path);
    if (!programFolder.empty())
        folders.push_back(programFolder);
    folders.emplace_back(SystemFolder());
    folders.emplace_back(WindowsFolder());
    folders.push_back(paths::FullPath(u"."));
    return folders;
}

bool Search(const std::u16string& fileName, Location& where)
{
    for (const auto& folder : SearchFolders())
    {
        auto candidate = paths::FullPath(folder + u"\\" + fileName);
        std::filesystem::path host;
        DWORD error = 0;
        if (paths::ToHost(candidate, host, error) && IdOf(host))
        {
            where.path = candidate;
            where.host = host;
            return true;
        }
    }
    return false;
}
} // namespace

std::optional<FileId> IdOf(const std::filesystem::path& host)
{
    struct stat st{};
    if (stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

bool Locate(std::u16string_view name, bool search, Location& where, DWORD& error)
{
    error = ERROR_MOD_NOT_FOUND;
    where = Location{};
    if (name.empty())
        return false;
    if (IsBareName(name))
    {
        auto fileName = WithDefaultExtension(name);
        where.module = FindByFileName(fileName);
        return where.module || (search && Search(fileName, where));
    }
    auto full = paths::FullPath(name);
    auto fileName = full.substr(full.rfind(u'\\') + 1);
    if (text::EqualNoCase(FolderOf(full), SystemFolder()) && builtin::IsModule(fileName))
    {
        where.module = &Builtin(fileName);
        return true;
    }
    std::filesystem::path host;
    DWORD mapError = 0;
    if (!paths::ToHost(full, host, mapError))
        return false;
    if (auto id = IdOf(host))
        where.module = FindLibrary(*id);
    if (where.module)
        return true;
    where.path = full;
    where.host = host;
    return search;
}
} // namespace winsim::loader
