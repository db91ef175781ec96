// `winsim <args>` running in the background on a test's machine until it is ended, for the
// tool's commands that hold something (`winsim hold mutex NAME`). Ended with SIGTERM when it
// goes, unless ended before.
#pragma once

#include <filesystem>
#include <string>
#include <sys/types.h>
#include <vector>

namespace rxtest
{
class BackgroundTool
{
public:
    // Starts the tool and waits for its first line of output (what it says it holds).
    BackgroundTool(const std::filesystem::path& bin, const std::filesystem::path& prefix,
                   std::vector<std::string> args);
    ~BackgroundTool();
    BackgroundTool(const BackgroundTool&) = delete;
    BackgroundTool& operator=(const BackgroundTool&) = delete;

    const std::string& Line() const { return m_line; }
    pid_t Pid() const { return m_pid; }
    // Ends the tool with the signal and waits for it; Status() is then its wait status.
    void End(int signal);
    int Status() const { return m_status; }

private:
    pid_t m_pid = -1;
    int m_status = 0;
    std::string m_line;
};
} // namespace rxtest
