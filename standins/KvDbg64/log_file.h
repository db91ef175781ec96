// One log of the library: the current file of a numbered series in the log folder, appended
// to by every process of the machine that logs under the same name. Each line is written
// whole under an exclusive lock of the file, so lines of several processes never mix and
// the series moves on to its next file once the current one has reached its size limit. A
// writer waits for its lock a bounded time and then gives its line up, and a line that cannot
// be written whole is taken back, so that a file holds whole lines only.
#pragma once

#include "log_settings.h"

#include <winsim/unique_handle.h>

#include <mutex>
#include <string_view>

namespace kvdbg
{
class LogFile
{
public:
    explicit LogFile(LogSettings settings);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    // Creates the folder when missing and opens the newest file of the series: 0 or the
    // Windows error.
    DWORD Open();
    // Appends one line: 0 or the Windows error (ERROR_LOCK_VIOLATION when another handle kept
    // the lock of the writers past the wait).
    DWORD Write(std::string_view line);

    const LogSettings& Settings() const { return m_settings; }

private:
    DWORD OpenIndex(unsigned index);
    std::u16string PathOf(unsigned index) const;
    bool Exists(unsigned index) const;
    // Takes back what a failed write left: the current file ends at `size` again.
    void CutBack(LARGE_INTEGER size);

    LogSettings m_settings;
    DWORD m_processId;
    std::mutex m_mutex; // the threads of this process
    winsim::UniqueHandle m_file;
    unsigned m_index;
    bool m_turnKept = false; // the last wait for the writers' lock ran out
};
} // namespace kvdbg
