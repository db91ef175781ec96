#include "files/file_info.h"

#include "core/paths.h"

#include <winnt.h>

namespace winsim::files
{
namespace
{
// 100-nanosecond intervals since 1601-01-01.
FILETIME ToFileTime(const struct timespec& ts)
{
    constexpr uint64_t kEpochDifference = 11644473600ull;
    uint64_t ticks = (static_cast<uint64_t>(ts.tv_sec) + kEpochDifference) * 10000000ull +
                     static_cast<uint64_t>(ts.tv_nsec) / 100;
    return FILETIME{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

const struct timespec& Earlier(const struct timespec& a, const struct timespec& b)
{
    return (a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec)) ? a : b;
}
} // namespace

bool IsReadOnly(const struct stat& st)
{
    return !S_ISDIR(st.st_mode) && !(st.st_mode & S_IWUSR);
}

bool IsReadOnly(const std::filesystem::file_status& status)
{
    namespace fs = std::filesystem;
    return status.type() != fs::file_type::directory && (status.permissions() & fs::perms::owner_write) == fs::perms::none;
}

FileInfo FromStat(const struct stat& st)
{
    FileInfo info;
    if (S_ISDIR(st.st_mode))
    {
        info.attributes = FILE_ATTRIBUTE_DIRECTORY;
    }
    else
    {
        info.attributes = FILE_ATTRIBUTE_ARCHIVE;
        info.size = static_cast<uint64_t>(st.st_size);
    }
    if (IsReadOnly(st))
        info.attributes |= FILE_ATTRIBUTE_READONLY;
    // The host keeps no creation time that every file system offers: the last change stands in.
    info.creation = ToFileTime(Earlier(st.st_mtim, st.st_ctim));
    info.lastAccess = ToFileTime(st.st_atim);
    info.lastWrite = ToFileTime(st.st_mtim);
    return info;
}

bool DescribeEntry(const std::filesystem::path& entry, FileInfo& info)
{
    struct stat st;
    if (::lstat(entry.c_str(), &st) != 0)
        return false;
    if (S_ISLNK(st.st_mode))
    {
        std::error_code ec;
        auto target = std::filesystem::weakly_canonical(entry, ec);
        struct stat targetStat;
        if (ec || paths::ToWindows(target).empty() || ::stat(target.c_str(), &targetStat) != 0)
        {
            info = FromStat(st);
            info.attributes = FILE_ATTRIBUTE_REPARSE_POINT;
            return true;
        }
        st = targetStat;
    }
    info = FromStat(st);
    return true;
}

bool Attributes(const std::filesystem::path& host, DWORD& attributes)
{
    struct stat st;
    if (::stat(host.c_str(), &st) != 0)
        return false;
    attributes = FromStat(st).attributes;
    return true;
}
} // namespace winsim::files
