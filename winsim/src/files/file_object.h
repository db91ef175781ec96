// An open file or directory of the machine behind a HANDLE. The host descriptor carries the
// file position and, through host locks, the open's share mode and its locked byte ranges;
// closing the last handle closes it and so releases them.
#pragma once

#include "core/handles.h"
#include "core/unique_fd.h"
#include "files/byte_range_locks.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace winsim::files
{
class FileObject : public KernelObject
{
public:
    struct Options
    {
        ACCESS_MASK access = 0; // the granted file rights (generic rights mapped)
        bool directory = false;
        bool deleteOnClose = false;
    };

    FileObject(UniqueFd fd, std::filesystem::path host, std::u16string windows, Options options);
    ~FileObject() override;
    const char* TypeName() const override { return "File"; }

    int Fd() const { return m_fd.Get(); }
    const std::filesystem::path& HostPath() const { return m_host; }
    const std::u16string& WindowsPath() const { return m_windows; }
    ACCESS_MASK Access() const { return m_options.access; }
    bool IsDirectory() const { return m_options.directory; }
    bool CanRead() const { return (m_options.access & FILE_READ_DATA) != 0; }
    bool CanWrite() const { return (m_options.access & (FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0; }
    bool AppendOnly() const
    {
        return (m_options.access & FILE_APPEND_DATA) && !(m_options.access & FILE_WRITE_DATA);
    }

    ByteRangeLocks& Locks() { return m_locks; }
    // Held around a position-dependent read, write or move, so that they stay whole.
    std::mutex& PositionLock() { return m_position; }

private:
    UniqueFd m_fd;
    std::filesystem::path m_host;
    std::u16string m_windows;
    Options m_options;
    ByteRangeLocks m_locks;
    std::mutex m_position;
};

// The file behind a handle; null with ERROR_INVALID_HANDLE set when it is none.
std::shared_ptr<FileObject> LookupFile(HANDLE handle);
} // namespace winsim::files
