// What the Windows file functions report of a host file: attributes, size, times.
#pragma once

#include <minwinbase.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>

namespace winsim::files
{
struct FileInfo
{
    DWORD attributes = 0;
    uint64_t size = 0;
    FILETIME creation = {};
    FILETIME lastAccess = {};
    FILETIME lastWrite = {};
};

// The Windows view of a host stat record.
FileInfo FromStat(const struct stat& st);
// Describes one directory entry. A link to a place of the machine describes its target; a link
// that leads out of the machine is described as itself, a reparse point, and not followed.
bool DescribeEntry(const std::filesystem::path& entry, FileInfo& info);
// Attributes of a mapped host path (links already resolved); false with errno when it is absent.
bool Attributes(const std::filesystem::path& host, DWORD& attributes);
// True when the host file's Windows read-only attribute is set (no owner write permission).
bool IsReadOnly(const struct stat& st);
bool IsReadOnly(const std::filesystem::file_status& status);
} // namespace winsim::files
