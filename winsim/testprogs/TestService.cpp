// TestService.exe: a service program as the machine's service programs are written. Its
// first argument (from its ImagePath) picks how it behaves:
//   run         reports running, accepts stop; control 200 ends the process with exit code 42
//   slow        reports start pending with three check points first
//   hang        never connects to the service control manager
//   exit        ends with exit code 3 before connecting
//   stopcode    on stop, reports stopped with service-specific exit code 7
// A start argument "fail" makes it report stopped with ERROR_SERVICE_SPECIFIC_ERROR at once.
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace
{
std::string g_mode = "run";
SERVICE_STATUS_HANDLE g_status = nullptr;
HANDLE g_stop = nullptr;

void Report(DWORD state, DWORD checkPoint = 0, DWORD waitHint = 0, DWORD win32Exit = NO_ERROR, DWORD serviceExit = 0)
{
    SERVICE_STATUS status{};
    status.dwServiceType = SERVICE_WIN32_OWN_PROCESS;
    status.dwCurrentState = state;
    status.dwControlsAccepted = state == SERVICE_RUNNING ? SERVICE_ACCEPT_STOP : 0;
    status.dwWin32ExitCode = win32Exit;
    status.dwServiceSpecificExitCode = serviceExit;
    status.dwCheckPoint = checkPoint;
    status.dwWaitHint = waitHint;
    SetServiceStatus(g_status, &status);
}

DWORD WINAPI Handler(DWORD control, DWORD, LPVOID, LPVOID)
{
    switch (control)
    {
    case SERVICE_CONTROL_STOP:
        Report(SERVICE_STOP_PENDING, 1, 2000);
        SetEvent(g_stop);
        return NO_ERROR;
    case SERVICE_CONTROL_INTERROGATE:
        return NO_ERROR;
    case 200:
        std::_Exit(42);
    default:
        return ERROR_CALL_NOT_IMPLEMENTED;
    }
}

void WINAPI ServiceMain(DWORD argc, LPWSTR* argv)
{
    g_status = RegisterServiceCtrlHandlerExW(argv[0], Handler, nullptr);
    if (!g_status)
        return;
    if (argc > 1 && std::u16string(argv[1]) == u"fail")
    {
        Report(SERVICE_STOPPED, 0, 0, ERROR_SERVICE_SPECIFIC_ERROR, 5);
        return;
    }
    g_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (g_mode == "slow")
        for (DWORD point = 1; point <= 3; ++point)
        {
            Report(SERVICE_START_PENDING, point, 1000);
            Sleep(300);
        }
    Report(SERVICE_RUNNING);
    WaitForSingleObject(g_stop, INFINITE);
    Report(SERVICE_STOPPED, 0, 0, g_mode == "stopcode" ? ERROR_SERVICE_SPECIFIC_ERROR : NO_ERROR,
           g_mode == "stopcode" ? 7 : 0);
}
} // namespace

int main(int argc, char** argv)
{
    if (argc > 1)
        g_mode = argv[1];
    if (g_mode == "exit")
        return 3;
    if (g_mode == "hang")
        for (;;)
            Sleep(INFINITE);
    SERVICE_TABLE_ENTRYW table[] = {{const_cast<LPWSTR>(u"TestService"), ServiceMain}, {nullptr, nullptr}};
    return StartServiceCtrlDispatcherW(table) ? 0 : static_cast<int>(GetLastError());
}
