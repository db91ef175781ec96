#include "service_program.h"

#include "text.h"

namespace standin
{
namespace
{
// The one service of the process, for the dispatcher's callbacks.
ServiceProgram* g_pService = nullptr;

constexpr DWORD kSecond = 1000;
// Generous, as a machine with a fast clock shortens it too.
constexpr DWORD kWaitHint = 60 * kSecond;
} // namespace

ServiceProgram::ServiceProgram(std::string fileName)
    : m_behaviour(std::move(fileName)), m_hStopRequested(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
}

int ServiceProgram::Run(Work work)
{
    m_work = std::move(work);
    g_pService = this;
    // An own-process service: the dispatcher hands ServiceMain the name it was started as.
    SERVICE_TABLE_ENTRYW table[] = {{const_cast<LPWSTR>(u""), &ServiceProgram::ServiceMain}, {nullptr, nullptr}};
    if (!::StartServiceCtrlDispatcherW(table))
    {
        const DWORD error = ::GetLastError();
        m_behaviour.Journal("dispatcher failed: " + std::to_string(error));
        return static_cast<int>(error);
    }
    if (m_behaviour.Flag(u"StayAfterStop"))
    {
        m_behaviour.Journal("staying after the stop");
        ::Sleep(INFINITE);
    }
    return 0;
}

void ServiceProgram::UntilStopped(ServiceProgram& service)
{
    ::WaitForSingleObject(service.StopRequested(), INFINITE);
}

void ServiceProgram::Report(DWORD state, DWORD checkPoint, DWORD waitHint, DWORD serviceExitCode)
{
    std::lock_guard<std::mutex> guard(m_reportLock);
    SetStatus(state, checkPoint, waitHint, serviceExitCode);
}

void ServiceProgram::ReportStopping()
{
    std::lock_guard<std::mutex> guard(m_reportLock);
    if (m_state == SERVICE_RUNNING)
        SetStatus(SERVICE_STOP_PENDING, 0, kWaitHint, 0);
}

void ServiceProgram::SetStatus(DWORD state, DWORD checkPoint, DWORD waitHint, DWORD serviceExitCode)
{
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_SHUTDOWN : 0;
    status.dwWin32ExitCode = serviceExitCode ? ERROR_SERVICE_SPECIFIC_ERROR : NO_ERROR;
    status.dwServiceSpecificExitCode = serviceExitCode;
    status.dwCheckPoint = checkPoint;
    status.dwWaitHint = waitHint;
    if (::SetServiceStatus(m_hStatus, &status))
        m_state = state;
}

void ServiceProgram::Pending(DWORD state, DWORD seconds)
{
    for (DWORD point = 1; point <= seconds; ++point)
    {
        Report(state, point, kWaitHint);
        ::Sleep(kSecond);
    }
}

void WINAPI ServiceProgram::ServiceMain(DWORD argc, LPWSTR* argv)
{
    if (argc > 0 && argv[0])
        g_pService->m_serviceName = argv[0];
    g_pService->Serve();
}

DWORD WINAPI ServiceProgram::Handler(DWORD control, DWORD, LPVOID, LPVOID context)
{
    auto* service = static_cast<ServiceProgram*>(context);
    switch (control)
    {
    case SERVICE_CONTROL_STOP:
    case SERVICE_CONTROL_SHUTDOWN:
        if (service->m_behaviour.Flag(u"IgnoreStop"))
        {
            service->m_behaviour.Journal("stop control " + std::to_string(control) + " ignored");
            return NO_ERROR;
        }
        service->m_behaviour.Journal("stop control " + std::to_string(control));
        service->ReportStopping();
        ::SetEvent(service->m_hStopRequested.Get());
        return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void ServiceProgram::Serve()
{
    m_hStatus = ::RegisterServiceCtrlHandlerExW(m_serviceName.c_str(), &ServiceProgram::Handler, this);
    if (!m_hStatus)
    {
        m_behaviour.Journal("no control handler: " + std::to_string(::GetLastError()));
        return;
    }
    // At once, before anything slow: the manager gives a start that has not reported only a
    // short wait.
    Report(SERVICE_START_PENDING, 0, kWaitHint);
    const std::string name = Narrow(m_serviceName);
    if (const DWORD failure = m_behaviour.Dword(u"FailStart"))
    {
        m_behaviour.Journal(name + " failed to start: " + std::to_string(failure));
        Report(SERVICE_STOPPED, 0, 0, failure);
        return;
    }
    const DWORD startPending = m_behaviour.Dword(u"StartPendingSeconds");
    if (startPending)
        m_behaviour.Journal(name + " start pending for " + std::to_string(startPending) + " s");
    Pending(SERVICE_START_PENDING, startPending);
    Report(SERVICE_RUNNING);
    m_behaviour.Journal(name + " running");
    m_work(*this);
    m_behaviour.Journal(name + " stopping");
    Pending(SERVICE_STOP_PENDING, m_behaviour.Dword(u"StopPendingSeconds"));
    Report(SERVICE_STOP_PENDING, 1, kWaitHint);
    m_behaviour.Journal(name + " stopped"); // before the report, which lets the process end
    Report(SERVICE_STOPPED);
}
} // namespace standin
