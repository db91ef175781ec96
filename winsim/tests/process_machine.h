// The fixture of the process tests: the test program kernel_probe installed in this test's
// machine as C:\Tests\probe.exe, and helpers that start it.
#pragma once

#include <gtest/gtest.h>

#include <processthreadsapi.h>
#include <synchapi.h>

#include "winsim/unique_handle.h"
#include "probe.h"
#include "process_start.h"

#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

namespace rxtest
{
inline const char16_t* kProbe = u"C:\\Tests\\probe.exe";

class ProbeTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(InstallProbe(kProbe)); }

    // A probe that a failing test left running must not outlive it.
    void TearDown() override
    {
        for (DWORD pid : m_started)
        {
            winsim::UniqueHandle process(OpenProcess(PROCESS_TERMINATE, FALSE, pid));
            if (process)
                TerminateProcess(process.Get(), 1);
        }
    }

    // Starts the probe with the arguments; the process handle (empty on failure, the error in
    // m_error).
    winsim::UniqueHandle Start(const std::u16string& arguments, DWORD* pid = nullptr)
    {
        StartedProcess started = StartProcess(std::u16string(u"\"") + kProbe + u"\" " + arguments);
        if (!started)
        {
            m_error = started.error;
            return winsim::UniqueHandle();
        }
        m_started.push_back(started.pid);
        if (pid)
            *pid = started.pid;
        return std::move(started.process);
    }

    // Runs the probe with its standard output going to a pipe; what it wrote, to its very end
    // (the pipe closes only when the host process is gone, after its static destructors), and
    // its exit code when asked.
    std::string OutputOf(const std::u16string& arguments, DWORD* exitCode = nullptr)
    {
        int fds[2];
        EXPECT_EQ(pipe(fds), 0);
        fflush(stdout);
        int saved = dup(1);
        dup2(fds[1], 1);
        winsim::UniqueHandle process = Start(arguments);
        dup2(saved, 1);
        close(saved);
        close(fds[1]);
        std::string out;
        char buffer[4096];
        ssize_t n;
        while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
            out.append(buffer, static_cast<size_t>(n));
        close(fds[0]);
        EXPECT_TRUE(process);
        if (exitCode && process)
            *exitCode = ExitCodeOf(process);
        return out;
    }

    // Waits for the process and gives its exit code.
    static DWORD ExitCodeOf(const winsim::UniqueHandle& process)
    {
        EXPECT_EQ(WaitForSingleObject(process.Get(), INFINITE), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(process.Get(), &code));
        return code;
    }

    DWORD m_error = 0;
    std::vector<DWORD> m_started;
};
} // namespace rxtest
