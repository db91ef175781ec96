// StartServiceW.
//
// A driver starts at once, without a process. An own-process service's start is claimed in
// the status (start pending, held by the starting process), its process is launched, and
// the start returns once the process has connected (StartServiceCtrlDispatcherW has taken
// over the claim and started ServiceMain's thread); the service is then start pending, or
// further on. It does not wait for the service to report running: callers poll the status,
// as on Windows. The starter waits on the launched process and on an event that the
// process's dispatcher sets once it has connected. A process that does not connect within
// ServicesPipeTimeout is ended and the start fails with ERROR_SERVICE_REQUEST_TIMEOUT; one
// that ends before it connects fails it with ERROR_PROCESS_ABORTED.
#include <winsvc.h>

#include "core/builtin_modules.h"
#include "core/machine.h"
#include "kernel/clock.h"
#include "services/launch.h"
#include "services/lifecycle.h"
#include "services/process_watch.h"
#include "services/sc_handles.h"

#include <processthreadsapi.h>
#include <synchapi.h>

#include <sys/random.h>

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
    }
    else
    {
        status.state = SERVICE_RUNNING;
        status.controlsAccepted = SERVICE_ACCEPT_STOP;
    }
    WriteStatus(config.name, status);
    SetStartArguments(config.name, arguments);
    DropPendingControl(config.name);
    return ERROR_SUCCESS;
}

// Applies `change` to the status while the starter's claim (or its launched process) holds;
// false when it no longer does (the process connected, or its end was recorded).
template <class F> bool UpdateClaim(const std::u16string& name, DWORD holder, F&& change)
{
    machine::Transaction transaction;
    Status status = ReadStatus(name);
    bool held = status.state == SERVICE_START_PENDING && status.pid == holder && !status.connected;
    if (held)
    {
        change(status);
        WriteStatus(name, status);
    }
    transaction.Commit();
    return held;
}

// The event that the service's dispatcher sets once it has connected, under a name nobody
// else can know beforehand, so that no other program holds or sets it.
struct ConnectSignal
{
    std::u16string name;
    winsim::UniqueHandle event;
};

DWORD MakeConnectSignal(ConnectSignal& signal)
{
    unsigned char random[16];
    if (getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random))
        return ERROR_NOT_ENOUGH_MEMORY;
    static const char16_t digits[] = u"0123456789abcdef";
    signal.name = u"Global\\WinSimServiceConnect-";
    for (unsigned char byte : random)
        signal.name += {digits[byte >> 4], digits[byte & 15]};
    signal.event.Reset(CreateEventW(nullptr, FALSE, FALSE, signal.name.c_str()));
    if (!signal.event)
        return GetLastError();
    return GetLastError() == ERROR_ALREADY_EXISTS ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS;
}

// Waits until the launched process has connected or ended; the start's result.
DWORD AwaitConnected(const Config& config, Launched& launched, HANDLE connected)
{
    const HANDLE ends[] = {launched.process.Get(), connected};
    auto deadline = winsim::clock::DeadlineAfter(ServicesPipeTimeout());
    for (;;)
    {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline.value_or(std::chrono::steady_clock::now()) - std::chrono::steady_clock::now());
        DWORD wait = left.count() > 0 ? static_cast<DWORD>(left.count() * winsim::clock::Rate()) : 0;
        bool timedOut = WaitForMultipleObjects(2, ends, FALSE, wait) == WAIT_TIMEOUT;
        // A process that ended before the claim named it is unknown to the server's record of
        // its end: its exit code comes from its handle.
        DWORD exitCode = STILL_ACTIVE;
        if (GetExitCodeProcess(launched.process.Get(), &exitCode) && exitCode != STILL_ACTIVE)
            UpdateClaim(config.name, launched.pid, [&](Status& s) { MarkStopped(s, ERROR_PROCESS_ABORTED, exitCode); });
        Status status;
        {
            machine::Transaction transaction;
            status = CurrentStatus(config);
            transaction.Commit();
        }
        if (status.state != SERVICE_START_PENDING || status.connected)
            return status.connected ? ERROR_SUCCESS : status.win32ExitCode;
        if (!timedOut)
            continue; // a wake-up before the status shows why: look again
        if (!UpdateClaim(config.name, launched.pid,
                         [](Status& s) { MarkStopped(s, ERROR_SERVICE_REQUEST_TIMEOUT, 0); }))
            continue; // it connected or ended meanwhile
        TerminateProcess(launched.process.Get(), ERROR_SERVICE_REQUEST_TIMEOUT);
        WaitForSingleObject(launched.process.Get(), 5000);
        return ERROR_SERVICE_REQUEST_TIMEOUT;
    }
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
        ConnectSignal signal;
        DWORD self = GetCurrentProcessId();
        DWORD rc = MakeConnectSignal(signal);
        if (rc == ERROR_SUCCESS)
            rc = LaunchServiceProcess(config.name, config.imagePath, signal.name, launched);
        if (rc != ERROR_SUCCESS)
        {
            UpdateClaim(config.name, self, [rc](Status& s) { MarkStopped(s, rc, 0); });
            return rc;
        }
        UpdateClaim(config.name, self, [&](Status& s) {
            s.pid = launched.pid;
            s.processStart = launched.createTime;
        });
        return AwaitConnected(config, launched, signal.event.Get());
    });
}

WINSIM_EXPORT("advapi32.dll", StartServiceW);
