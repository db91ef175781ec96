// A program of the machine started as CreateProcessW starts it, for the tests that start one.
#pragma once

#include <processthreadsapi.h>

#include "winsim/unique_handle.h"

#include <string>

namespace rxtest
{
// What the start gave: whether the call succeeded, the thread's last error right after it,
// and the new process's id and owned handles.
struct StartedProcess
{
    bool started = false;
    DWORD error = 0;
    DWORD pid = 0;
    winsim::UniqueHandle process;
    winsim::UniqueHandle thread;

    explicit operator bool() const { return started; }
};

// CreateProcessW of the command line (its program found from it, no application name), with
// the creation flags and environment block, default start-up information and no handles
// inherited.
StartedProcess StartProcess(std::u16string commandLine, DWORD flags = 0, LPVOID environment = nullptr);
} // namespace rxtest
