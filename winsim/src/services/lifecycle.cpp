#include "services/lifecycle.h"

#include "core/machine.h"
#include "services/process_watch.h"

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
}

Status CurrentStatus(const Config& config)
{
    Status status = ReadStatus(config.name);
    if (status.state == SERVICE_STOPPED || !RunsInProcess(config.type) || status.pid == 0)
        return status;
    if (!ProcessAlive(status.pid, status.processStart))
    {
        MarkStopped(status, ERROR_PROCESS_ABORTED, 0);
        WriteStatus(config.name, status);
        DeleteIfUnused(config.name);
    }
    return status;
}

void DeleteIfUnused(std::u16string_view name)
{
    DeleteIfUnused(name, [](DWORD pid) { return ProcessAlive(pid, 0); });
}

std::optional<Config> ReadLiveConfig(std::u16string_view name)
{
    auto config = ReadConfig(name);
    if (!config || !config->deletePending)
        return config;
    DeleteIfUnused(name);
    return ReadConfig(name);
}

void DeleteIfUnused(std::u16string_view name, const std::function<bool(DWORD pid)>& running)
{
    auto config = ReadConfig(name);
    if (!config || !config->deletePending || ReadStatus(name).state != SERVICE_STOPPED)
        return;
    for (DWORD pid : OtherHolders(name, 0))
    {
        if (running(pid))
            return;
        ForgetHolder(name, pid);
    }
    RemoveService(name);
    ForgetStatus(name);
}
} // namespace winsim::services
