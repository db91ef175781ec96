// ControlService.
//
// A control for a running own-process service is posted into the machine's database; the
// service process's dispatcher, which watches for it, runs the service's handler and posts
// the handler's answer back. The controller waits for the answer within ServicesPipeTimeout.
#include <winsvc.h>

#include "core/builtin_modules.h"
#include "core/machine.h"
#include "services/lifecycle.h"
#include "services/sc_handles.h"
#include "services/waiting.h"

using namespace winsim::services;
namespace machine = winsim::machine;


namespace
{
// The right a control needs; 0 for a code that is not defined.
ACCESS_MASK RightFor(DWORD control)
{
    switch (control)
    {
    case SERVICE_CONTROL_STOP:
        return SERVICE_STOP;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE:
    case SERVICE_CONTROL_PARAMCHANGE:
    case SERVICE_CONTROL_NETBINDADD:
    case SERVICE_CONTROL_NETBINDREMOVE:
    case SERVICE_CONTROL_NETBINDENABLE:
    case SERVICE_CONTROL_NETBINDDISABLE:
        return SERVICE_PAUSE_CONTINUE;
    case SERVICE_CONTROL_INTERROGATE:
        return SERVICE_INTERROGATE;
    default:
        return control >= 128 && control <= 255 ? SERVICE_USER_DEFINED_CONTROL : 0;
    }
}

// Whether the service's accepted controls let this control through.
bool Accepts(DWORD accepted, DWORD control)
{
    switch (control)
    {
    case SERVICE_CONTROL_STOP:
        return accepted & SERVICE_ACCEPT_STOP;
    case SERVICE_CONTROL_PAUSE:
    case SERVICE_CONTROL_CONTINUE:
        return accepted & SERVICE_ACCEPT_PAUSE_CONTINUE;
    case SERVICE_CONTROL_PARAMCHANGE:
        return accepted & SERVICE_ACCEPT_PARAMCHANGE;
    case SERVICE_CONTROL_NETBINDADD:
    case SERVICE_CONTROL_NETBINDREMOVE:
    case SERVICE_CONTROL_NETBINDENABLE:
    case SERVICE_CONTROL_NETBINDDISABLE:
        return accepted & SERVICE_ACCEPT_NETBINDCHANGE;
    default:
        return true; // interrogation and the service's own codes
    }
}

void Fill(const Config& config, const Status& status, SERVICE_STATUS* out)
{
    if (!out)
        return;
    *out = SERVICE_STATUS{config.type,          status.state,           status.controlsAccepted,
                          status.win32ExitCode, status.serviceExitCode, status.checkPoint,
                          status.waitHint};
}

// Checks the control against the service's state; posts it to a process (sequence > 0).
// Inside the caller's transaction.
DWORD Post(const std::u16string& name, DWORD control, Config& config, Status& status, int64_t& sequence)
{
    auto found = ReadConfig(name);
    if (!found)
        return ERROR_SERVICE_DOES_NOT_EXIST;
    config = *found;
    status = CurrentStatus(config);
    if (status.state == SERVICE_STOPPED)
        return ERROR_SERVICE_NOT_ACTIVE;
    if (status.state == SERVICE_START_PENDING || status.state == SERVICE_STOP_PENDING)
        return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
    if (!Accepts(status.controlsAccepted, control))
        return ERROR_INVALID_SERVICE_CONTROL;
    if (RunsInProcess(config.type))
        sequence = PostControl(config.name, control);
    else if (control == SERVICE_CONTROL_STOP)
    {
        MarkStopped(status, NO_ERROR, 0);
        WriteStatus(config.name, status);
        DeleteIfUnused(config.name);
    }
    return ERROR_SUCCESS;
}

// Waits for the service's answer to the control.
DWORD AwaitAnswer(const Config& config, DWORD control, int64_t sequence, Status& status)
{
    DWORD answer = ERROR_SERVICE_REQUEST_TIMEOUT;
    PollUntil(winsim::clock::DeadlineAfter(ServicesPipeTimeout()), [&] {
        machine::Transaction transaction;
        status = CurrentStatus(config);
        auto result = ControlAnswer(config.name, sequence);
        transaction.Commit();
        if (result)
            answer = *result;
        else if (status.state == SERVICE_STOPPED) // the process ended meanwhile
            answer = control == SERVICE_CONTROL_STOP ? NO_ERROR : ERROR_SERVICE_NOT_ACTIVE;
        else
            return false;
        return true;
    });
    return answer;
}
} // namespace

// Sends a control to the service and returns the status it reports after handling it.
BOOL ControlService(SC_HANDLE hService, DWORD dwControl, LPSERVICE_STATUS lpServiceStatus)
{
    return Request("ControlService", [&]() -> DWORD {
        if (DWORD rc = CheckServiceHandle(hService))
            return rc;
        ACCESS_MASK right = RightFor(dwControl);
        if (!right)
            return ERROR_INVALID_PARAMETER;
        std::u16string name;
        if (DWORD rc = ResolveService(hService, right, name))
            return rc;
        Config config;
        Status status;
        int64_t sequence = 0;
        DWORD rc;
        {
            machine::Transaction transaction;
            rc = Post(name, dwControl, config, status, sequence);
            transaction.Commit(); // also what Post found out about an ended process
        }
        if (rc == ERROR_SUCCESS && sequence > 0)
            rc = AwaitAnswer(config, dwControl, sequence, status);
        if (rc == ERROR_SUCCESS || rc == ERROR_INVALID_SERVICE_CONTROL || rc == ERROR_SERVICE_CANNOT_ACCEPT_CTRL ||
            rc == ERROR_SERVICE_NOT_ACTIVE)
            Fill(config, status, lpServiceStatus);
        return rc;
    });
}

WINSIM_EXPORT("advapi32.dll", ControlService);
