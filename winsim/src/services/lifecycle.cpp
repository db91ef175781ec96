#include "services/lifecycle.h"

#include "core/machine.h"
#include "services/launch.h"
#include "services/process_watch.h"

#include "process/process_table.h"

#include <winerror.h>
#include <winsvc.h>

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
// Whether the machine's process table still holds the process: the server has not yet
// collected its end (and written its exit record).
bool StillInProcessTable(DWORD pid)
{
    process::ProcessRecord record;
    return process::RecordOfPid(pid, record) == ERROR_SUCCESS;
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
        // The server records the exit code of a service process before the process leaves
        // its table. One that has no record and is still in the table is still being
        // collected; one that has none after that (the starter that held the start claim, a
        // server that went) ended with no code to give.
        auto code = TakeExitCode(status.pid);
        if (!code && StillInProcessTable(status.pid))
            return status;
        if (!code)
            code = TakeExitCode(status.pid); // recorded while the table was asked
        MarkStopped(status, ERROR_PROCESS_ABORTED, code.value_or(0));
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
