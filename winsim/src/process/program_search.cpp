#include "process/program_search.h"

#include "core/paths.h"
#include "core/process_context.h"

#include <winerror.h>

#include <vector>

namespace winsim::process
{
namespace
{
bool HasFolder(std::u16string_view name)
{
    return name.find_first_of(u"\\/:") != std::u16string_view::npos;
}

bool HasExtension(std::u16string_view name)
{
    size_t slash = name.find_last_of(u"\\/");
    size_t dot = name.find_last_of(u'.');
    return dot != std::u16string_view::npos && (slash == std::u16string_view::npos || dot > slash);
}

// The file at a Windows path, when it exists; `error` says why not.
bool Exists(const std::u16string& windowsPath, Program& program, DWORD& error)
{
    std::filesystem::path host;
    if (!paths::ToHost(windowsPath, host, error))
        return false;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(host, ec))
    {
        error = std::filesystem::is_directory(host.parent_path(), ec) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
        return false;
    }
    program.windowsPath = paths::FullPath(windowsPath);
    program.hostPath = host;
    return true;
}

std::u16string FolderOf(const std::u16string& path)
{
    size_t slash = path.find_last_of(u'\\');
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash);
}

// One candidate name, with ".exe" when it has no extension and searched when it has no folder.
bool Find(std::u16string name, Program& program, DWORD& error)
{
    if (!HasExtension(name))
        name += u".exe";
    if (HasFolder(name))
        return Exists(name, program, error);
    std::vector<std::u16string> folders = {FolderOf(Current().imagePath), Current().currentDirectory,
                                           u"C:\\Windows\\System32", u"C:\\Windows"};
    for (const auto& folder : folders)
    {
        if (folder.size() < 2 || folder[1] != u':')
            continue; // a program outside the machine has no folder here
        std::u16string path = folder;
        if (path.back() != u'\\')
            path += u'\\';
        DWORD ignored;
        if (Exists(path + name, program, ignored))
            return true;
    }
    error = ERROR_FILE_NOT_FOUND;
    return false;
}
} // namespace

DWORD FindProgram(std::u16string_view applicationName, std::u16string_view commandLine, Program& program)
{
    DWORD error = ERROR_FILE_NOT_FOUND;
    if (!applicationName.empty())
        return Exists(paths::FullPath(applicationName), program, error) ? ERROR_SUCCESS : error;
    size_t start = commandLine.find_first_not_of(u" \t");
    if (start == std::u16string_view::npos)
        return ERROR_FILE_NOT_FOUND;
    std::u16string_view line = commandLine.substr(start);
    if (line[0] == u'"')
    {
        size_t close = line.find(u'"', 1);
        std::u16string name(line.substr(1, close == std::u16string_view::npos ? std::u16string_view::npos : close - 1));
        return Find(name, program, error) ? ERROR_SUCCESS : error;
    }
    size_t end = line.find(u'\t');
    std::u16string_view words = line.substr(0, end);
    for (size_t space = words.find(u' '); ; space = words.find(u' ', space + 1))
    {
        std::u16string candidate(words.substr(0, space));
        if (Find(candidate, program, error))
            return ERROR_SUCCESS;
        if (space == std::u16string_view::npos)
            break;
    }
    return error;
}
} // namespace winsim::process
