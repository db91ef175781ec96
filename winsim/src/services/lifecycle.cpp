#include "services/lifecycle.h"

#include "core/machine.h"
#include "services/launch.h"
#include "services/process_watch.h"

#include <winsvc.h>

#include <chrono>
#include <thread>

namespace winsim::services
{
void MarkStopped(Status& status, DWORD win32Exit, DWORD serviceExit)
{
    status.state = SERVICE_STOPPED;
    status.controlsAccepted = 0;
    status.win32ExitCode = win32Exit;
    status.serviceExitCode = serviceExit;
    status.checkPoint = 0;
    status.waitHint = 0;
    status.pid = 0;
    status.processStart = 0;
    status.connected = false;
}

namespace
{
// The exit code its monitor recorded for an ended service process; 0 when none comes.
DWORD EndedProcessExitCode(DWORD pid)
{
    for (int attempt = 0; attempt < 50; ++attempt)
    {
        if (auto code = TakeExitCode(pid))
            return *code;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return 0;
}
} // namespace

bool RunsInProcess(DWORD type)
{
    return (type & SERVICE_WIN32) != 0;
}

Status CurrentStatus(const Config& config)
{
    Status status = ReadStatus(config.name);
    if (status.state == SERVICE_STOPPED || !RunsInProcess(config.type) || status.pid == 0)
        return status;
    if (!ProcessAlive(status.pid, status.processStart))
    {
        MarkStopped(status, ERROR_PROCESS_ABORTED, EndedProcessExitCode(status.pid));
        WriteStatus(config.name, status);
        DeleteIfUnused(config.name);
    }
    return status;
}

void DeleteIfUnused(std::u16string_view name)
{
    auto config = ReadConfig(name);
    if (!config || !config->deletePending || ReadStatus(name).state != SERVICE_STOPPED)
        return;
    for (DWORD pid : OtherHolders(name, 0))
    {
        if (ProcessAlive(pid, 0))
            return;
        ForgetHolder(name, pid);
    }
    RemoveService(name);
    ForgetStatus(name);
}
} // namespace winsim::services
