// StartServiceW.
//
// A driver starts at once, without a process. An own-process service's start is claimed in
// the status (start pending, held by the starting process), its process is launched, and
// the start returns once the process has connected (StartServiceCtrlDispatcherW has taken
// over the claim and started ServiceMain's thread); the service is then start pending, or
// further on. It does not wait for the service to report running: callers poll the status,
// as on Windows. A process that does not connect within ServicesPipeTimeout is ended and
// the start fails with ERROR_SERVICE_REQUEST_TIMEOUT; one that ends before it connects
// fails it with ERROR_PROCESS_ABORTED.
#include <winsvc.h>

#include "core/builtin_modules.h"
#include "core/machine.h"
#include "kernel/clock.h"
#include "services/launch.h"
#include "services/lifecycle.h"
#include "services/process_watch.h"
#include "services/sc_handles.h"
#include "services/waiting.h"

#include <processthreadsapi.h>
#include <synchapi.h>

using namespace winsim::services;
namespace machine = winsim::machine;


namespace
{
std::u16string JoinArguments(DWORD count, LPCWSTR* vector)
{
    std::u16string joined;
    for (DWORD i = 0; vector && i < count; ++i)
        joined += std::u16string(vector[i] ? vector[i] : u"") + u'\0';
    return joined;
}

// Checks that the service may start and claims the start; the configuration in `config`.
// Inside the caller's transaction.
DWORD Claim(const std::u16string& name, const std::u16string& arguments, Config& config)
{
    auto found = ReadConfig(name);
    if (!found)
        return ERROR_SERVICE_DOES_NOT_EXIST;
    config = *found;
    if (config.deletePending)
        return ERROR_SERVICE_MARKED_FOR_DELETE;
    if (config.start == SERVICE_DISABLED)
        return ERROR_SERVICE_DISABLED;
    Status status = CurrentStatus(config);
    if (status.state != SERVICE_STOPPED)
        return ERROR_SERVICE_ALREADY_RUNNING;
    status = Status{};
    status.win32ExitCode = NO_ERROR;
    if (RunsInProcess(config.type))
    {
        status.state = SERVICE_START_PENDING;
        status.pid = GetCurrentProcessId(); // the starter holds the claim until the launch
        status.processStart = ProcessStartTime(status.pid);
    }
    else
    {
        status.state = SERVICE_RUNNING;
        status.controlsAccepted = SERVICE_ACCEPT_STOP;
    }
    WriteStatus(config.name, status);
    SetStartArguments(config.name, arguments);
    DropPendingControl(config.name);
    ForgetUnusedExitRecords();
    return ERROR_SUCCESS;
}

// Applies `change` to the status while the starter's claim (or its launched process) holds.
template <class F> void UpdateClaim(const std::u16string& name, DWORD holder, F&& change)
{
    machine::Transaction transaction;
    Status status = ReadStatus(name);
    if (status.state == SERVICE_START_PENDING && status.pid == holder && !status.connected)
    {
        change(status);
        WriteStatus(name, status);
    }
    transaction.Commit();
}

// Waits for the launched process to connect; the start's result.
DWORD AwaitConnected(const Config& config, Launched& launched)
{
    Status status;
    bool settled = PollUntil(winsim::clock::DeadlineAfter(ServicesPipeTimeout()), [&] {
        machine::Transaction transaction;
        status = CurrentStatus(config);
        transaction.Commit();
        return status.state != SERVICE_START_PENDING || status.connected;
    });
    if (!settled)
    {
        TerminateProcess(launched.process.Get(), ERROR_SERVICE_REQUEST_TIMEOUT);
        UpdateClaim(config.name, launched.pid,
                    [](Status& s) { MarkStopped(s, ERROR_SERVICE_REQUEST_TIMEOUT, 0); });
        WaitForSingleObject(launched.process.Get(), 5000);
        TakeExitCode(launched.pid); // nobody asks for it: the status says why it stopped
        return ERROR_SERVICE_REQUEST_TIMEOUT;
    }
    // A service that stopped by itself had connected; one whose process ended first did not.
    if (status.state == SERVICE_STOPPED && status.win32ExitCode == ERROR_PROCESS_ABORTED)
        return ERROR_PROCESS_ABORTED;
    return ERROR_SUCCESS;
}
} // namespace

// Starts the service and waits until its process has connected.
BOOL StartServiceW(SC_HANDLE hService, DWORD dwNumServiceArgs, LPCWSTR* lpServiceArgVectors)
{
    return Request("StartServiceW", [&]() -> DWORD {
        std::u16string name;
        if (DWORD rc = ResolveService(hService, SERVICE_START, name))
            return rc;
        Config config;
        DWORD claimed;
        {
            machine::Transaction transaction;
            claimed = Claim(name, JoinArguments(dwNumServiceArgs, lpServiceArgVectors), config);
            transaction.Commit(); // also what Claim found out about an ended process
        }
        if (claimed != ERROR_SUCCESS)
            return claimed;
        if (!RunsInProcess(config.type))
            return ERROR_SUCCESS;
        Launched launched;
        DWORD self = GetCurrentProcessId();
        if (DWORD rc = LaunchServiceProcess(config.name, config.imagePath, launched))
        {
            UpdateClaim(config.name, self, [rc](Status& s) { MarkStopped(s, rc, 0); });
            return rc;
        }
        UpdateClaim(config.name, self, [&](Status& s) {
            s.pid = launched.pid;
            s.processStart = launched.startTime;
        });
        return AwaitConnected(config, launched);
    });
}

WINSIM_EXPORT("advapi32.dll", StartServiceW);
