#include "RX_ServiceControl.h"

#include "KvComn_DebugLog.h"
#include "KvComn_Mutex.h"
#include "KvComn_Reg.h"
#include "KvComn_Service.h"
#include "RX_ResultCodes.h"

#include <algorithm>

namespace Level = KvCommon::TraceLevel;
using namespace RX::Result;

namespace
{
constexpr const char16_t* kMainService = u"KVBXService";
constexpr const char16_t* kRunningMutex = u"RX_MUTEX_RUNNING_SRV_CORE";
constexpr const char16_t* kExitEvent = u"RX_EVENT_RXSRV_EXIT";
constexpr const char16_t* kServiceKey = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv";
constexpr const char16_t* kServiceCoreKey = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\ServiceCore";

constexpr DWORD kDefaultRetryCount = 360;
constexpr DWORD kDefaultWaitTime = 1000;
// The bounds of a wait the registry sets: a pause of at most a minute (0xFFFFFFFF would be
// INFINITE to Sleep), and no more checks than fill an hour with that pause (a pause of 0
// counting as 1 ms).
constexpr DWORD kMaxWaitTime = 60 * 1000;           // the pause taken for INFINITE
constexpr DWORD kMaxWholeWait = 24 * 60 * 60 * 1000; // longer than anyone means to wait
constexpr DWORD kStartPendingChecks = 120;
constexpr DWORD kStartPendingPause = 1000;

// Connects in `mode`, opens the service with `access` and queries its status. On failure the
// error goes to `error` and the failing step's name ("service.Connect()", "service.Open()",
// "service.QueryStatus()") to `step`.
bool OpenAndQuery(KvCommon::Service::Base& service, int mode, DWORD access, const WCHAR* name,
                  SERVICE_STATUS& status, const char16_t*& step, DWORD& error)
{
    step = u"service.Connect()";
    if (!service.Connect(mode, &error))
        return false;
    step = u"service.Open()";
    if (!service.Open(name, access, &error))
        return false;
    step = u"service.QueryStatus()";
    return service.QueryStatus(status, &error);
}
} // namespace

namespace ServiceControl
{
HRESULT IsServiceRunning(DWORD* state)
{
    KVTRACE(Level::EnterLeave, u"[Enter] ServiceControl::IsServiceRunning...");
    KvCommon::Service::Base service;
    SERVICE_STATUS status{};
    const char16_t* step = nullptr;
    DWORD error = ERROR_SUCCESS;
    if (!OpenAndQuery(service, KvCommon::Service::kConnectRead, SERVICE_QUERY_STATUS, kMainService, status, step,
                      error))
    {
        KVTRACE(Level::Failure, u"*** ServiceControl::IsServiceRunning() - %s failed: [0x%08x]", step, error);
        return kFailed;
    }
    KVTRACE(Level::Fact, u"*** ServiceControl::IsServiceRunning() - stServiceStatus.dwCurrentState=[%d]",
            status.dwCurrentState);
    KVTRACE(Level::EnterLeave, u"[Leave] ServiceControl::IsServiceRunning...");
    if (state)
        *state = status.dwCurrentState;
    switch (status.dwCurrentState)
    {
    case SERVICE_RUNNING: return kSuccess;
    case SERVICE_START_PENDING: return kStartPending;
    default: return kNothingDone;
    }
}

HRESULT StartService()
{
    KVTRACE(Level::EnterLeave, u"[Enter] ServiceControl::StartService...");
    KvCommon::Service::Base service;
    SERVICE_STATUS status{};
    const char16_t* step = nullptr;
    DWORD error = ERROR_SUCCESS;
    if (!OpenAndQuery(service, KvCommon::Service::kConnectExecute, SERVICE_QUERY_STATUS | SERVICE_START, kMainService,
                      status, step, error))
    {
        KVTRACE(Level::Failure, u"*** ServiceControl::StartService() - %s failed: [0x%08x]", step, error);
        return HRESULT_FROM_WIN32(error);
    }
    switch (status.dwCurrentState)
    {
    case SERVICE_RUNNING:
        break;
    case SERVICE_STOPPED:
    {
        DWORD argc = 0;
        if (!service.Start(argc, nullptr, &error))
        {
            KVTRACE(Level::Failure, u"*** ServiceControl::StartService() - service.START() failed:[0x%08x]", error);
            return kFailed;
        }
        KVTRACE(Level::Fact, u"*** ServiceControl::StartService() - service is started.");
        break;
    }
    case SERVICE_START_PENDING:
    {
        KVTRACE(Level::Fact, u"*** ServiceControl::StartService() - service is start pending.");
        DWORD running = SERVICE_RUNNING, checks = kStartPendingChecks, pause = kStartPendingPause;
        if (!service.WaitForStatus(running, checks, pause, nullptr, &error))
        {
            KVTRACE(Level::Failure,
                    u"*** ServiceControl::StartService() - service.WaitStatus(SERVICE_RUNNING) failed: [0x%08x]",
                    error);
            return kFailed;
        }
        ::Sleep(kStartPendingPause);
        break;
    }
    default:
        KVTRACE(Level::Failure,
                u"*** ServiceControl::StartService() - This method doesn't support this Service State. [0x%08x]",
                status.dwCurrentState);
        return kFailed;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] ServiceControl::StartService...");
    return kSuccess;
}

HRESULT WaitServiceStartCompletion(DWORD& checks, DWORD& pause, KvCommon::Synchronize::Event* cancel,
                                   bool failWhenStopped)
{
    KVTRACE(Level::EnterLeave, u"[Enter] ServiceControl::WaitServiceStartCompletion...");
    if (checks == 0)
    {
        KVTRACE(Level::Failure, u"*** ServiceControl::WaitServiceStartCompletion() - _ulRetryCount is invalid.");
        return kEmptyArgument;
    }
    bool started = false;
    for (DWORD check = 0; check < checks; ++check)
    {
        if (cancel)
        {
            DWORD error = ERROR_SUCCESS;
            if (cancel->WaitForSignal(&pause, &error))
                return kNothingDone;
            if (error != WAIT_TIMEOUT)
            {
                KVTRACE(Level::Failure,
                        u"*** ServiceControl::WaitServiceStartCompletion() - _pCancelFlag->WaitForSignal() failed. "
                        u"[%08x]",
                        error);
                return HRESULT_FROM_WIN32(error);
            }
        }
        else
        {
            ::Sleep(pause);
        }
        DWORD state = 0;
        const HRESULT hr = IsServiceRunning(&state);
        if (hr < 0)
        {
            KVTRACE(Level::Failure,
                    u"*** ServiceControl::WaitServiceStartCompletion() - ServiceControl::IsServiceRunning() failed. "
                    u"hResult=[%08x]",
                    hr);
            return kStartStateUnreadable;
        }
        if (state == SERVICE_STOPPED && failWhenStopped)
        {
            KVTRACE(Level::Failure,
                    u"*** ServiceControl::WaitServiceStartCompletion() - Service could not start successfully.");
            break;
        }
        if (hr == kSuccess && KvCommon::Synchronize::Mutex::IsExistedGlobal(kRunningMutex))
        {
            started = true;
            break;
        }
        KVTRACE(Level::Fact,
                u"*** ServiceControl::WaitServiceStartCompletion() - Retry to wait for rx service mutex. [%ld/%ld]",
                check, checks);
    }
    if (!started)
    {
        KVTRACE(Level::Failure,
                u"*** ServiceControl::WaitServiceStartCompletion() - Service was not ready, or time out.");
        return kFailed;
    }
    KVTRACE(Level::EnterLeave, u"[Leave] ServiceControl::WaitServiceStartCompletion...");
    return kSuccess;
}

HRESULT WaitServiceStartCompletion(KvCommon::Synchronize::Event* cancel, bool failWhenStopped)
{
    KVTRACE(Level::EnterLeave, u"[Enter] ServiceControl::WaitServiceStartCompletion...");
    const DWORD defaultCount = kDefaultRetryCount, defaultTime = kDefaultWaitTime;
    DWORD countError = ERROR_SUCCESS, timeError = ERROR_SUCCESS;
    DWORD checks = KvCommon::Storage::Reg::QueryValue(HKEY_LOCAL_MACHINE, kServiceKey, u"ServiceStartWaitRetryCount",
                                                      &defaultCount, 0, &countError);
    KVTRACE(Level::Fact, u"ServiceControl::WaitServiceStartCompletion() - %s: 0x%08x, [0x%08x]",
            u"ServiceStartWaitRetryCount", checks, countError);
    DWORD pause = KvCommon::Storage::Reg::QueryValue(HKEY_LOCAL_MACHINE, kServiceKey, u"ServiceStartWaitWaitTime",
                                                     &defaultTime, 0, &timeError);
    KVTRACE(Level::Fact, u"ServiceControl::WaitServiceStartCompletion() - %s: 0x%08x, [0x%08x]",
            u"ServiceStartWaitWaitTime", pause, timeError);
    if (checks == 0)
        checks = kDefaultRetryCount;
    // Only what nobody can mean is bounded: a pause of INFINITE, and a whole wait beyond a day
    // (at least one check is made).
    const DWORD boundedPause = pause == INFINITE ? kMaxWaitTime : std::min(pause, kMaxWholeWait);
    const DWORD boundedChecks =
        std::max<DWORD>(1, std::min(checks, kMaxWholeWait / std::max<DWORD>(boundedPause, 1)));
    if (boundedPause != pause || boundedChecks != checks)
    {
        pause = boundedPause;
        checks = boundedChecks;
        KVTRACE(Level::Fact, u"ServiceControl::WaitServiceStartCompletion() - the wait is bounded: %u checks, %u ms.",
                checks, pause);
    }
    return WaitServiceStartCompletion(checks, pause, cancel, failWhenStopped);
}

HRESULT StopService()
{
    KVTRACE(Level::EnterLeave, u"[Enter] ServiceControl::StopService()...");
    const HRESULT running = IsServiceRunning(nullptr);
    if (running == kNothingDone)
    {
        KVTRACE(Level::Fact, u"*** ServiceControl::StopService() - RX service was not running.");
        return kSuccess;
    }
    if (running == kStartPending)
    {
        KVTRACE(Level::Fact, u"*** ServiceControl::StopService() - RX service was busy. need to retry later");
        return kStartPending;
    }
    if (running != kSuccess)
    {
        KVTRACE(Level::Failure, u"*** ServiceControl::StopService() - IsServiceRunning() failed. hResult=[0x%08x]",
                running);
        return running;
    }
    const DWORD rein = 1;
    DWORD error = ERROR_SUCCESS;
    if (!KvCommon::Storage::Reg::StoreValue(HKEY_LOCAL_MACHINE, kServiceCoreKey, u"Rein", &rein, 0, &error))
    {
        KVTRACE(Level::Fact,
                u"*** ServiceControl::StopService() - KvCommon::Storage::Reg::StoreValue() failed. "
                u"dwWin32ErrorCode=[0x%08x]",
                error);
        return kFailed;
    }
    KvCommon::Synchronize::Event exitEvent(INFINITE); // closed on every path
    if (!exitEvent.CreateMultipleGlobal(kExitEvent, &error))
    {
        KVTRACE(Level::Failure, u"*** ServiceControl::StopService() - cExitEvent.CreateMultipleGlobal() failed. [0x%08x]",
                error);
        return HRESULT_FROM_WIN32(error);
    }
    if (!exitEvent.PulseEvent(&error))
    {
        KVTRACE(Level::Failure, u"*** ServiceControl::StopService() - cExitEvent.PulseEvent() failed. [0x%08x]", error);
        return HRESULT_FROM_WIN32(error);
    }
    if (!exitEvent.Close(&error))
    {
        KVTRACE(Level::Failure, u"*** ServiceControl::StopService() - cExitEvent.Close() failed. [0x%08x]", error);
        return HRESULT_FROM_WIN32(error);
    }
    KVTRACE(Level::EnterLeave, u"[Leave] ServiceControl::StopService()...");
    return kSuccess;
}

HRESULT WaitServiceStop(DWORD& checks, DWORD& pause, const WCHAR* serviceName)
{
    KVTRACE(Level::EnterLeave, u"[Enter] ServiceControl::WaitServiceStop()...");
    KVTRACE(Level::Fact, u"ServiceControl::WaitServiceStop() - RetryCount:[%u], WaitTime:[%u], ServiceName:[%s]", checks,
            pause, serviceName ? serviceName : u"");
    KvCommon::Service::Base service;
    SERVICE_STATUS status{};
    const char16_t* step = nullptr;
    DWORD error = ERROR_SUCCESS;
    if (!OpenAndQuery(service, KvCommon::Service::kConnectExecute, SERVICE_QUERY_STATUS, serviceName, status, step,
                      error))
    {
        KVTRACE(Level::Failure, u"*** ServiceControl::WaitServiceStop() - %s failed: [0x%08x]", step, error);
        return HRESULT_FROM_WIN32(error);
    }
    if (status.dwCurrentState != SERVICE_STOPPED)
    {
        KVTRACE(Level::Fact, u"*** ServiceControl::WaitServiceStop() - wait until service stop.");
        DWORD stopped = SERVICE_STOPPED;
        if (!service.WaitForStatus(stopped, checks, pause, nullptr, &error))
        {
            KVTRACE(Level::Failure,
                    u"*** ServiceControl::WaitServiceStop() - service.WaitStatus(SERVICE_STOPPED) failed: [0x%08x]",
                    error);
            return kFailed;
        }
    }
    KVTRACE(Level::EnterLeave, u"[Leave] ServiceControl::WaitServiceStop()...");
    return kSuccess;
}
} // namespace ServiceControl
