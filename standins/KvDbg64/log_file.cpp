#include "log_file.h"

#include <shlobj.h>

#include <chrono>
#include <thread>

namespace kvdbg
{
namespace
{
// Gives up on a series that cannot move on, rather than loop.
constexpr int kMaxSteps = 1000;

// The writers of one file take turns on one byte far past the end of any log, so that the
// lock orders the appends without keeping readers out of the lines already written.
constexpr DWORD kTurnOffsetHigh = 0x3FFFFFFF;

// How long a writer waits for its turn before it gives its line up. Anyone who may read the
// log may also lock that byte, and a writer may stop inside its turn: neither holds a program
// up longer than this for one line.
constexpr std::chrono::milliseconds kTurnWait{50};
// Once a wait has run out the turn is taken to be kept, and until a turn is had again each
// line waits only this long: a program that writes many lines is not held up for each.
constexpr std::chrono::milliseconds kKeptTurnWait{2};

// Holds the turn of this handle's writer, across the machine's processes, when it comes
// within the wait.
class WriterTurn
{
public:
    WriterTurn(HANDLE file, std::chrono::milliseconds wait) : m_file(file)
    {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (!::LockFile(m_file, 0, kTurnOffsetHigh, 1, 0))
        {
            m_error = ::GetLastError();
            if (m_error != ERROR_LOCK_VIOLATION || std::chrono::steady_clock::now() >= deadline)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        m_error = ERROR_SUCCESS;
        m_held = true;
    }
    ~WriterTurn()
    {
        if (m_held)
            ::UnlockFile(m_file, 0, kTurnOffsetHigh, 1, 0);
    }
    WriterTurn(const WriterTurn&) = delete;
    WriterTurn& operator=(const WriterTurn&) = delete;

    // 0 once the turn is held; ERROR_LOCK_VIOLATION when the wait ran out; else the Windows
    // error.
    DWORD Error() const { return m_error; }

private:
    HANDLE m_file;
    bool m_held = false;
    DWORD m_error = ERROR_SUCCESS;
};

DWORD WriteAll(HANDLE file, std::string_view bytes)
{
    while (!bytes.empty())
    {
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
            return ::GetLastError();
        bytes.remove_prefix(written);
    }
    return ERROR_SUCCESS;
}
} // namespace

LogFile::LogFile(LogSettings settings)
    : m_settings(std::move(settings)), m_processId(::GetCurrentProcessId()), m_index(0)
{
}

LogFile::~LogFile() = default;

std::u16string LogFile::PathOf(unsigned index) const
{
    return m_settings.folder + u'\\' + FileName(m_settings, m_processId, index);
}

bool LogFile::Exists(unsigned index) const
{
    return ::GetFileAttributesW(PathOf(index).c_str()) != INVALID_FILE_ATTRIBUTES;
}

DWORD LogFile::OpenIndex(unsigned index)
{
    // Appends only, and lets every other writer and reader of the series open it too.
    m_file.Reset(::CreateFileW(PathOf(index).c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!m_file)
        return ::GetLastError();
    m_index = index;
    return ERROR_SUCCESS;
}

DWORD LogFile::Open()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    const int created = ::SHCreateDirectoryExW(nullptr, m_settings.folder.c_str(), nullptr);
    if (created != ERROR_SUCCESS && created != ERROR_ALREADY_EXISTS)
        return static_cast<DWORD>(created);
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
        if (!m_file)
            return ERROR_INVALID_HANDLE;
        {
            WriterTurn turn(m_file.Get(), m_turnKept ? kKeptTurnWait : kTurnWait);
            m_turnKept = turn.Error() == ERROR_LOCK_VIOLATION;
            if (turn.Error() != ERROR_SUCCESS)
                return turn.Error(); // the line is lost
            LARGE_INTEGER size{};
            if (!::GetFileSizeEx(m_file.Get(), &size))
                return ::GetLastError();
            if (static_cast<uint64_t>(size.QuadPart) < m_settings.maxFileBytes)
            {
                const DWORD result = WriteAll(m_file.Get(), line);
                if (result != ERROR_SUCCESS)
                    CutBack(size);
                else if (m_settings.robust)
                    ::FlushFileBuffers(m_file.Get());
                return result;
            }
        }
        // Full: the series goes on in the next file, whoever of the writers opens it first.
        if (const DWORD result = OpenIndex(m_index + 1); result != ERROR_SUCCESS)
            return result;
    }
    return ERROR_WRITE_FAULT;
}

void LogFile::CutBack(LARGE_INTEGER size)
{
    // The appending handle may not move the end; a handle of its own may, and is opened only
    // for this.
    winsim::UniqueHandle file(::CreateFileW(PathOf(m_index).c_str(), FILE_WRITE_DATA,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file && ::SetFilePointerEx(file.Get(), size, nullptr, FILE_BEGIN))
        ::SetEndOfFile(file.Get());
}
} // namespace kvdbg
