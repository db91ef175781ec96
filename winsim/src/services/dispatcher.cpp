// The service program's side: StartServiceCtrlDispatcherW, RegisterServiceCtrlHandlerExW,
// RegisterServiceCtrlHandlerW, SetServiceStatus.
//
// A process the manager started knows its service from WINSIM_SERVICE. Its dispatcher (the
// thread that called StartServiceCtrlDispatcherW) takes over the start claim in the status,
// wakes the starter through the event that WINSIM_SERVICE_SIGNAL names, runs ServiceMain on
// a thread of its own, and then watches the machine's database for controls posted to its
// service: it runs the registered handler on its own thread, as Windows does, and posts the
// handler's answer back. It returns once the service reports
// that it has stopped.
#include <winsvc.h>

#include "core/builtin_modules.h"
#include "core/journal.h"
#include "core/machine.h"
#include "core/text.h"
#include "winsim/unique_handle.h"
#include "services/config_store.h"
#include "services/lifecycle.h"
#include "services/sc_handles.h"

#include <processthreadsapi.h>
#include <handleapi.h>
#include <synchapi.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

using namespace winsim::services;
namespace machine = winsim::machine;

namespace
{
// The one service this process runs.
struct Runtime
{
    std::mutex lock;
    bool dispatching = false;
    std::u16string name;
    LPSERVICE_MAIN_FUNCTIONW main = nullptr;
    std::vector<std::u16string> arguments;
    std::vector<LPWSTR> argv;
    LPHANDLER_FUNCTION_EX handlerEx = nullptr;
    LPHANDLER_FUNCTION handler = nullptr;
    LPVOID context = nullptr;
    std::atomic<bool> stopped{false};
};

Runtime& TheRuntime()
{
    static Runtime* runtime = new Runtime; // outlives static destructors, like the threads using it
    return *runtime;
}

SERVICE_STATUS_HANDLE StatusHandle()
{
    return reinterpret_cast<SERVICE_STATUS_HANDLE>(&TheRuntime());
}

std::vector<std::u16string> SplitNulls(const std::u16string& joined)
{
    std::vector<std::u16string> parts;
    size_t start = 0;
    for (size_t end; (end = joined.find(u'\0', start)) != std::u16string::npos; start = end + 1)
        parts.push_back(joined.substr(start, end - start));
    return parts;
}

// Takes over the start claim of the service the process was started for: its stored name.
DWORD Connect(std::u16string& name)
{
    const char* service = std::getenv("WINSIM_SERVICE");
    if (!service || !*service)
        return ERROR_FAILED_SERVICE_CONTROLLER_CONNECT;
    DWORD self = GetCurrentProcessId();
    const char* starter = std::getenv("WINSIM_PPID");
    DWORD starterPid = starter ? static_cast<DWORD>(std::strtoul(starter, nullptr, 10)) : 0;
    machine::Transaction transaction;
    auto config = ReadConfig(winsim::text::FromUtf8(service));
    if (!config)
        return ERROR_FAILED_SERVICE_CONTROLLER_CONNECT;
    Status status = ReadStatus(config->name);
    if (status.state != SERVICE_START_PENDING || status.connected ||
        (status.pid != self && status.pid != starterPid))
        return ERROR_FAILED_SERVICE_CONTROLLER_CONNECT;
    if (status.pid != self)
        status.processStart = 0; // not yet known: the starter has not named its process yet
    status.pid = self;
    status.connected = true;
    status.controlsAccepted = 0;
    status.checkPoint = 0;
    // Until ServiceMain reports its first status the service has as long as it had to connect:
    // a fixed hint would shrink with a fast machine clock below a thread's start-up.
    status.waitHint = ServicesPipeTimeout();
    WriteStatus(config->name, status);
    auto arguments = SplitNulls(StartArguments(config->name));
    transaction.Commit();
    name = config->name;
    auto& rt = TheRuntime();
    // ServiceMain gets the start's arguments as given (the first one by convention the
    // service's name), or the service's name alone.
    rt.arguments = arguments.empty() ? std::vector<std::u16string>{name} : arguments;
    return ERROR_SUCCESS;
}

// Tells the starter, which waits for it, that the service has connected.
void SignalStarter()
{
    const char* name = std::getenv("WINSIM_SERVICE_SIGNAL");
    if (!name || !*name)
        return;
    winsim::UniqueHandle event(OpenEventW(EVENT_MODIFY_STATE, FALSE, winsim::text::FromUtf8(name).c_str()));
    if (!event || !SetEvent(event.Get()))
        winsim::journal::Write("services", std::string("StartServiceCtrlDispatcherW: cannot wake the starter (") +
                                               std::to_string(GetLastError()) + ")");
}

// The table entry of the service: its own name, or the first entry for an own process.
const SERVICE_TABLE_ENTRYW* EntryFor(const SERVICE_TABLE_ENTRYW* table, const std::u16string& name)
{
    for (auto* e = table; e->lpServiceName && e->lpServiceProc; ++e)
        if (winsim::text::EqualNoCase(e->lpServiceName, name))
            return e;
    return table;
}

DWORD WINAPI RunServiceMain(LPVOID)
{
    auto& rt = TheRuntime();
    rt.main(static_cast<DWORD>(rt.argv.size()), rt.argv.data());
    return 0;
}

// Runs the handler for one control; its answer.
DWORD Handle(DWORD control)
{
    auto& rt = TheRuntime();
    LPHANDLER_FUNCTION_EX handlerEx;
    LPHANDLER_FUNCTION handler;
    LPVOID context;
    {
        std::lock_guard<std::mutex> guard(rt.lock);
        handlerEx = rt.handlerEx;
        handler = rt.handler;
        context = rt.context;
    }
    if (handlerEx)
        return handlerEx(control, 0, nullptr, context);
    if (handler)
    {
        handler(control);
        return NO_ERROR;
    }
    return ERROR_SERVICE_CANNOT_ACCEPT_CTRL;
}

// Answers the controls posted to the service until it has stopped.
void DispatchControls(const std::u16string& name)
{
    auto& rt = TheRuntime();
    while (!rt.stopped)
    {
        std::optional<Control> control;
        Request("StartServiceCtrlDispatcherW", [&]() -> DWORD {
            control = PendingControl(name);
            return ERROR_SUCCESS;
        });
        if (!control)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            continue;
        }
        DWORD answer = Handle(control->code);
        Request("StartServiceCtrlDispatcherW", [&]() -> DWORD {
            AnswerControl(name, control->sequence, answer);
            return ERROR_SUCCESS;
        });
    }
}
} // namespace

// Connects to the manager, runs the service and answers its controls until it has stopped.
BOOL StartServiceCtrlDispatcherW(const SERVICE_TABLE_ENTRYW* lpServiceStartTable)
{
    auto& rt = TheRuntime();
    std::u16string name;
    BOOL connected = Request("StartServiceCtrlDispatcherW", [&]() -> DWORD {
        if (!lpServiceStartTable || !lpServiceStartTable->lpServiceProc)
            return ERROR_INVALID_PARAMETER;
        {
            std::lock_guard<std::mutex> guard(rt.lock);
            if (rt.dispatching)
                return ERROR_SERVICE_ALREADY_RUNNING;
        }
        if (DWORD rc = Connect(name))
            return rc;
        std::lock_guard<std::mutex> guard(rt.lock);
        rt.dispatching = true;
        rt.name = name;
        rt.main = EntryFor(lpServiceStartTable, name)->lpServiceProc;
        for (auto& a : rt.arguments)
            rt.argv.push_back(a.data());
        return ERROR_SUCCESS;
    });
    if (!connected)
        return FALSE;
    SignalStarter();
    HANDLE thread = CreateThread(nullptr, 0, RunServiceMain, nullptr, 0, nullptr);
    if (!thread)
        return FALSE;
    CloseHandle(thread);
    DispatchControls(name);
    SetLastError(NO_ERROR);
    return TRUE;
}

// Registers the service's control handler; the handle for SetServiceStatus.
SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerExW(LPCWSTR lpServiceName, LPHANDLER_FUNCTION_EX lpHandlerProc,
                                                    LPVOID lpContext)
{
    auto& rt = TheRuntime();
    std::lock_guard<std::mutex> guard(rt.lock);
    if (!rt.dispatching)
    {
        SetLastError(ERROR_SERVICE_NOT_IN_EXE);
        return nullptr;
    }
    rt.handlerEx = lpHandlerProc;
    rt.handler = nullptr;
    rt.context = lpContext;
    SetLastError(NO_ERROR);
    return StatusHandle();
}

// The same with a handler that takes only the control.
SERVICE_STATUS_HANDLE RegisterServiceCtrlHandlerW(LPCWSTR lpServiceName, LPHANDLER_FUNCTION lpHandlerProc)
{
    SERVICE_STATUS_HANDLE handle = RegisterServiceCtrlHandlerExW(lpServiceName, nullptr, nullptr);
    if (handle)
    {
        std::lock_guard<std::mutex> guard(TheRuntime().lock);
        TheRuntime().handler = lpHandlerProc;
    }
    return handle;
}

// Reports the service's status to the manager.
BOOL SetServiceStatus(SERVICE_STATUS_HANDLE hServiceStatus, LPSERVICE_STATUS lpServiceStatus)
{
    auto& rt = TheRuntime();
    return Request("SetServiceStatus", [&]() -> DWORD {
        if (hServiceStatus != StatusHandle() || !rt.dispatching)
            return ERROR_INVALID_HANDLE;
        if (!lpServiceStatus || lpServiceStatus->dwCurrentState < SERVICE_STOPPED ||
            lpServiceStatus->dwCurrentState > SERVICE_PAUSED)
            return ERROR_INVALID_DATA;
        machine::Transaction transaction;
        Status status = ReadStatus(rt.name);
        if (lpServiceStatus->dwCurrentState == SERVICE_STOPPED)
            MarkStopped(status, lpServiceStatus->dwWin32ExitCode, lpServiceStatus->dwServiceSpecificExitCode);
        else
        {
            status.state = lpServiceStatus->dwCurrentState;
            status.controlsAccepted = lpServiceStatus->dwControlsAccepted;
            status.win32ExitCode = lpServiceStatus->dwWin32ExitCode;
            status.serviceExitCode = lpServiceStatus->dwServiceSpecificExitCode;
            status.checkPoint = lpServiceStatus->dwCheckPoint;
            status.waitHint = lpServiceStatus->dwWaitHint;
        }
        WriteStatus(rt.name, status);
        DeleteIfUnused(rt.name);
        transaction.Commit();
        if (lpServiceStatus->dwCurrentState == SERVICE_STOPPED)
            rt.stopped = true;
        return ERROR_SUCCESS;
    });
}

WINSIM_EXPORT("advapi32.dll", StartServiceCtrlDispatcherW);
WINSIM_EXPORT("advapi32.dll", RegisterServiceCtrlHandlerExW);
WINSIM_EXPORT("advapi32.dll", RegisterServiceCtrlHandlerW);
WINSIM_EXPORT("advapi32.dll", SetServiceStatus);
