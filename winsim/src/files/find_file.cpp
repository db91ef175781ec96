// FindFirstFileW, FindNextFileW and FindClose: searches of one folder of the machine. The
// search takes a snapshot of the matching entries in the order of the file system (names
// sorted without case, "." and ".." first below the drive root).
#include <fileapi.h>
#include <errhandlingapi.h>
#include <handleapi.h>

#include "core/builtin_modules.h"
#include "core/fail.h"
#include "core/handles.h"
#include "core/paths.h"
#include "core/text.h"
#include "files/file_info.h"
#include "files/file_security.h"
#include "files/host_error.h"
#include "files/wildcard.h"

#include <algorithm>
#include <mutex>
#include <vector>

using winsim::FailWith;

namespace
{
namespace fs = std::filesystem;

class FindObject : public winsim::KernelObject
{
public:
    explicit FindObject(std::vector<WIN32_FIND_DATAW> entries) : m_entries(std::move(entries)) {}
    const char* TypeName() const override { return "Find"; }

    // The next entry, or false when the search is done.
    bool Next(WIN32_FIND_DATAW& data)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_next >= m_entries.size())
            return false;
        data = m_entries[m_next++];
        return true;
    }

private:
    std::mutex m_lock;
    std::vector<WIN32_FIND_DATAW> m_entries;
    size_t m_next = 0;
};

struct Entry
{
    std::u16string name;
    fs::path host;
};

WIN32_FIND_DATAW Describe(const Entry& entry, const winsim::files::FileInfo& info)
{
    WIN32_FIND_DATAW data = {};
    data.dwFileAttributes = info.attributes;
    data.ftCreationTime = info.creation;
    data.ftLastAccessTime = info.lastAccess;
    data.ftLastWriteTime = info.lastWrite;
    data.nFileSizeHigh = static_cast<DWORD>(info.size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(info.size);
    size_t n = std::min(entry.name.size(), static_cast<size_t>(MAX_PATH - 1));
    std::copy_n(entry.name.begin(), n, data.cFileName);
    return data;
}

// The folder part and the name pattern of a search path.
void SplitPattern(const std::u16string& path, std::u16string& folder, std::u16string& pattern)
{
    size_t slash = path.find_last_of(u'\\');
    if (slash != std::u16string::npos)
    {
        folder = path.substr(0, slash + 1);
        pattern = path.substr(slash + 1);
    }
    else if (path.size() >= 2 && path[1] == u':')
    {
        folder = path.substr(0, 2);
        pattern = path.substr(2);
    }
    else
    {
        folder = u".";
        pattern = path;
    }
}

// A name with wildcards, and no other character that names may not hold.
bool ValidPattern(std::u16string_view pattern)
{
    if (pattern.empty())
        return false;
    for (char16_t c : pattern)
        if (c != u'*' && c != u'?' && winsim::paths::HasInvalidNameChar(std::u16string_view(&c, 1)))
            return false;
    return true;
}

// A device name ("C:\\nul", "COM1") names the device in every folder: one entry of that name,
// an archive of no size and no times.
HANDLE FindDevice(const std::u16string& name, WIN32_FIND_DATAW& data)
{
    WIN32_FIND_DATAW device = {};
    device.dwFileAttributes = FILE_ATTRIBUTE_ARCHIVE;
    std::copy_n(name.begin(), std::min(name.size(), static_cast<size_t>(MAX_PATH - 1)), device.cFileName);
    auto search = std::make_shared<FindObject>(std::vector<WIN32_FIND_DATAW>{device});
    search->Next(data);
    return winsim::handles::Insert(std::move(search));
}
} // namespace

HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData)
{
    if (!lpFileName || !lpFindFileData)
        return FailWith(ERROR_INVALID_PARAMETER, INVALID_HANDLE_VALUE);
    std::u16string path(lpFileName);
    std::replace(path.begin(), path.end(), u'/', u'\\');
    if (path.empty())
        return FailWith(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    if (path.back() == u'\\')
    {
        // A folder with a trailing separator names no entry; a missing folder is a missing path.
        winsim::paths::Mapped folder;
        DWORD error = ERROR_SUCCESS;
        if (!winsim::paths::Map(path, folder, error))
            return FailWith(error, INVALID_HANDLE_VALUE);
        return FailWith(folder.missing > 0 ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    }

    std::u16string folder, pattern;
    SplitPattern(path, folder, pattern);
    if (!ValidPattern(pattern))
        return FailWith(ERROR_INVALID_NAME, INVALID_HANDLE_VALUE);
    if (pattern.find_first_of(u"*?") == std::u16string::npos &&
        winsim::paths::DeviceOf(path) != winsim::paths::Device::None)
        return FindDevice(pattern, *lpFindFileData);

    winsim::paths::Mapped mapped;
    DWORD error = ERROR_SUCCESS;
    if (!winsim::paths::Map(folder, mapped, error))
        return FailWith(error, INVALID_HANDLE_VALUE);
    std::error_code ec;
    if (mapped.missing > 0)
        return FailWith(ERROR_PATH_NOT_FOUND, INVALID_HANDLE_VALUE);
    if (!fs::is_directory(mapped.host, ec))
        return FailWith(ERROR_DIRECTORY, INVALID_HANDLE_VALUE);
    if ((error = winsim::files::CheckAccess(mapped.host, FILE_LIST_DIRECTORY)) != ERROR_SUCCESS)
        return FailWith(error, INVALID_HANDLE_VALUE);

    std::vector<Entry> entries;
    if (mapped.windows.size() > 3) // below the drive root
    {
        entries.push_back({u".", mapped.host});
        entries.push_back({u"..", mapped.host.parent_path()});
    }
    for (fs::directory_iterator it(mapped.host, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back({winsim::text::FromUtf8(it->path().filename().string()), it->path()});
    if (ec)
        return FailWith(winsim::files::FromErrno(ec.value()), INVALID_HANDLE_VALUE);
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return winsim::text::CompareNoCase(a.name, b.name) < 0;
    });

    std::vector<WIN32_FIND_DATAW> found;
    for (const Entry& entry : entries)
    {
        winsim::files::FileInfo info;
        if (winsim::files::MatchesWildcard(pattern, entry.name) && winsim::files::DescribeEntry(entry.host, info))
            found.push_back(Describe(entry, info));
    }
    if (found.empty())
        return FailWith(ERROR_FILE_NOT_FOUND, INVALID_HANDLE_VALUE);
    auto search = std::make_shared<FindObject>(std::move(found));
    search->Next(*lpFindFileData);
    return winsim::handles::Insert(std::move(search));
}

BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData)
{
    auto search = winsim::handles::LookupAs<FindObject>(hFindFile);
    if (!search)
        return winsim::files::Fail(ERROR_INVALID_HANDLE);
    if (!lpFindFileData)
        return winsim::files::Fail(ERROR_INVALID_PARAMETER);
    if (!search->Next(*lpFindFileData))
        return winsim::files::Fail(ERROR_NO_MORE_FILES);
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile)
{
    if (!winsim::handles::LookupAs<FindObject>(hFindFile) || !winsim::handles::Remove(hFindFile))
        return winsim::files::Fail(ERROR_INVALID_HANDLE);
    return TRUE;
}

WINSIM_EXPORT("kernel32.dll", FindFirstFileW);
WINSIM_EXPORT("kernel32.dll", FindNextFileW);
WINSIM_EXPORT("kernel32.dll", FindClose);
