// One own-process service stand-in: connects to the service control manager, reports its
// states, takes stop controls, and runs the stand-in's own work while it runs. The behaviours
// every service stand-in shares come from its settings (see behaviour.h):
//   StartPendingSeconds  N: stays start pending for N seconds (a check point each second)
//   FailStart            N: reports stopped with the service-specific exit code N instead
//                           of starting
//   IgnoreStop           1: takes stop controls but never acts on them
//   StopPendingSeconds   N: stays stop pending for N seconds before it stops
//   StayAfterStop        1: its process stays after the service has stopped, until it is
//                           ended (a service program that hangs on its way out)
//
//     int main() { return standin::ServiceProgram(STANDIN_FILE_NAME).Run(standin::ServiceProgram::UntilStopped); }
#pragma once

#include "behaviour.h"

#include <windows.h>

#include "winsim/unique_handle.h"

#include <functional>
#include <mutex>
#include <string>

namespace standin
{
class ServiceProgram
{
public:
    // The work of a running service; it returns when the service is to stop.
    using Work = std::function<void(ServiceProgram&)>;

    explicit ServiceProgram(std::string fileName);
    ServiceProgram(const ServiceProgram&) = delete;
    ServiceProgram& operator=(const ServiceProgram&) = delete;

    // The program's main: dispatches the service and returns the process exit code.
    int Run(Work work);

    // Work that only waits for a stop control.
    static void UntilStopped(ServiceProgram& service);

    // Set by a stop or shutdown control (never with IgnoreStop); manual reset.
    HANDLE StopRequested() const { return m_hStopRequested.Get(); }
    const Behaviour& Settings() const { return m_behaviour; }
    const std::u16string& ServiceName() const { return m_serviceName; }

    void Report(DWORD state, DWORD checkPoint = 0, DWORD waitHint = 0, DWORD serviceExitCode = 0);

private:
    // Reports the status; the caller holds m_reportLock.
    void SetStatus(DWORD state, DWORD checkPoint, DWORD waitHint, DWORD serviceExitCode);
    // A stop control is reported stop pending from the handler, before the stop is taken, so
    // that the controller sees the stop under way; unless the service already left running.
    void ReportStopping();
    static void WINAPI ServiceMain(DWORD argc, LPWSTR* argv);
    static DWORD WINAPI Handler(DWORD control, DWORD eventType, LPVOID eventData, LPVOID context);
    void Serve();
    // Reports `state` with a check point a second for `seconds` seconds.
    void Pending(DWORD state, DWORD seconds);

    Behaviour m_behaviour;
    Work m_work;
    std::u16string m_serviceName;
    SERVICE_STATUS_HANDLE m_hStatus = nullptr;
    // The handler and the service's thread both report: one at a time, and never a stop
    // pending after the stopped.
    std::mutex m_reportLock;
    DWORD m_state = SERVICE_STOPPED; // the last state reported
    winsim::UniqueHandle m_hStopRequested;
};
} // namespace standin
