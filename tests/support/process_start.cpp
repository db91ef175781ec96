#include "process_start.h"

#include <errhandlingapi.h>

namespace rxtest
{
StartedProcess StartProcess(std::u16string commandLine, DWORD flags, LPVOID environment)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info{};
    StartedProcess started;
    started.started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, FALSE, flags, environment,
                                     nullptr, &startup, &info) != FALSE;
    started.error = GetLastError();
    if (started.started)
    {
        started.pid = info.dwProcessId;
        started.process.Reset(info.hProcess);
        started.thread.Reset(info.hThread);
    }
    return started;
}
} // namespace rxtest
