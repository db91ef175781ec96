#include "log_file.h"

#include "core/paths.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kvdbg
{
namespace
{
// Gives up on a series that cannot move on, rather than loop.
constexpr int kMaxSteps = 1000;

DWORD FromErrno(int error)
{
    switch (error)
    {
    case EACCES:
    case EPERM:
        return ERROR_ACCESS_DENIED;
    case ENOENT:
    case ENOTDIR:
        return ERROR_PATH_NOT_FOUND;
    case ENOSPC:
        return ERROR_DISK_FULL;
    default:
        return ERROR_WRITE_FAULT;
    }
}

// Holds the exclusive lock of an open file, across the machine's processes.
class ExclusiveLock
{
public:
    explicit ExclusiveLock(int fd) : m_fd(fd)
    {
        while (flock(m_fd, LOCK_EX) != 0 && errno == EINTR)
        {
        }
    }
    ~ExclusiveLock() { flock(m_fd, LOCK_UN); }
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

private:
    int m_fd;
};

DWORD WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty())
    {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return FromErrno(errno);
        }
        bytes.remove_prefix(static_cast<size_t>(written));
    }
    return ERROR_SUCCESS;
}
} // namespace

LogFile::LogFile(LogSettings settings)
    : m_settings(std::move(settings)), m_processId(::GetCurrentProcessId()), m_fd(-1), m_index(0)
{
}

LogFile::~LogFile()
{
    Close();
}

void LogFile::Close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool LogFile::Exists(unsigned index) const
{
    std::filesystem::path host;
    DWORD error = 0;
    std::error_code ec;
    return winsim::paths::ToHost(m_settings.folder + u'\\' + FileName(m_settings, m_processId, index), host,
                                 error) &&
           std::filesystem::exists(host, ec);
}

DWORD LogFile::OpenIndex(unsigned index)
{
    Close();
    std::filesystem::path host;
    DWORD error = 0;
    if (!winsim::paths::ToHost(m_settings.folder + u'\\' + FileName(m_settings, m_processId, index), host, error))
        return error;
    const int fd = ::open(host.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return FromErrno(errno);
    m_fd = fd;
    m_index = index;
    return ERROR_SUCCESS;
}

DWORD LogFile::Open()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    std::filesystem::path folder;
    DWORD error = 0;
    if (!winsim::paths::ToHost(m_settings.folder, folder, error))
        return error;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    if (ec)
        return FromErrno(ec.value());
    unsigned index = 0;
    while (Exists(index + 1))
        ++index;
    return OpenIndex(index);
}

DWORD LogFile::Write(std::string_view line)
{
    std::lock_guard<std::mutex> hold(m_mutex);
    for (int step = 0; step < kMaxSteps; ++step)
    {
        if (m_fd < 0)
            return ERROR_INVALID_HANDLE;
        {
            ExclusiveLock lock(m_fd);
            struct stat status{};
            if (::fstat(m_fd, &status) != 0)
                return FromErrno(errno);
            if (static_cast<uint64_t>(status.st_size) < m_settings.maxFileBytes)
            {
                const DWORD result = WriteAll(m_fd, line);
                if (result == ERROR_SUCCESS && m_settings.robust)
                    ::fdatasync(m_fd);
                return result;
            }
        }
        // Full: the series goes on in the next file, whoever of the writers opens it first.
        if (const DWORD result = OpenIndex(m_index + 1); result != ERROR_SUCCESS)
            return result;
    }
    return ERROR_WRITE_FAULT;
}
} // namespace kvdbg
