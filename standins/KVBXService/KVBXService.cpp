// KVBXService.exe: the product's main service. While it runs it holds the global mutex
// "RX_MUTEX_RUNNING_SRV_CORE". It is asked to end by the registry flag "Rein" = 1 under HKLM
// "Software\Korvalenti\Brindlex\2\RXSrv\ServiceCore" and a pulse of the global event
// "RX_EVENT_RXSRV_EXIT", and then asks "kvcomm" to stop; a stop control ends it alone. It
// clears the flag when it starts.
//
// Beyond the shared service behaviours (service_program.h), its settings:
//   NoMutex             1: never creates the running mutex
//   MutexDelaySeconds   N: creates it N seconds after reporting running
//   IgnoreStop          1: also ignores the flag and the pulse
#include "service_program.h"

#include <windows.h>
#include <winsim/unique_handle.h>

#include <string>

namespace
{
constexpr const char16_t* kServiceCoreKey = u"Software\\Korvalenti\\Brindlex\\2\\RXSrv\\ServiceCore";

// A kernel handle closed on every path.
using Handle = winsim::UniqueHandle;

// "Rein", 0 when missing.
DWORD ReadRein()
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(HKEY_LOCAL_MACHINE, kServiceCoreKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    DWORD value = 0, type = 0, size = sizeof value;
    const LONG status = ::RegQueryValueExW(key, u"Rein", nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS && type == REG_DWORD && size == sizeof value ? value : 0;
}

void ClearRein(const standin::Behaviour& behaviour)
{
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, kServiceCoreKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key,
                          nullptr) != ERROR_SUCCESS)
    {
        behaviour.Journal("cannot clear Rein");
        return;
    }
    const DWORD zero = 0;
    ::RegSetValueExW(key, u"Rein", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&zero), sizeof zero);
    ::RegCloseKey(key);
}

// The framework ends with the main service: its communication service "kvcomm" is asked to
// stop too.
void StopCommunicationService(const standin::Behaviour& behaviour)
{
    winsim::UniqueScHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    winsim::UniqueScHandle comm(manager ? ::OpenServiceW(manager.Get(), u"kvcomm", SERVICE_STOP) : nullptr);
    SERVICE_STATUS status{};
    if (comm && ::ControlService(comm.Get(), SERVICE_CONTROL_STOP, &status))
        behaviour.Journal("kvcomm asked to stop");
    else if (::GetLastError() != ERROR_SERVICE_NOT_ACTIVE)
        behaviour.Journal("cannot stop kvcomm: " + std::to_string(::GetLastError()));
}

void Run(standin::ServiceProgram& service)
{
    const standin::Behaviour& behaviour = service.Settings();
    ClearRein(behaviour);
    Handle exitEvent(::CreateEventW(nullptr, TRUE, FALSE, u"Global\\RX_EVENT_RXSRV_EXIT"));
    if (!exitEvent.Get())
        behaviour.Journal("cannot create the exit event: " + std::to_string(::GetLastError()));

    Handle running;
    DWORD mutexDelay = behaviour.Flag(u"NoMutex") ? INFINITE : behaviour.Dword(u"MutexDelaySeconds") * 1000;
    const bool ignoreStop = behaviour.Flag(u"IgnoreStop");
    for (;;)
    {
        if (!running.Get() && mutexDelay == 0)
        {
            // Journalled before the mutex is made: once it is seen, the exit event may be
            // pulsed, and a pulse reaches only a thread that already waits, so nothing slow
            // stands between the mutex and the wait.
            behaviour.Journal("creating the running mutex");
            running.Reset(::CreateMutexW(nullptr, TRUE, u"Global\\RX_MUTEX_RUNNING_SRV_CORE"));
            if (!running.Get())
                behaviour.Journal("cannot create the running mutex: " + std::to_string(::GetLastError()));
        }
        const HANDLE waits[] = {service.StopRequested(), exitEvent.Get()};
        const DWORD count = exitEvent.Get() ? 2 : 1;
        const DWORD timeout = running.Get() ? INFINITE : mutexDelay;
        const DWORD woken = ::WaitForMultipleObjects(count, waits, FALSE, timeout);
        if (woken == WAIT_TIMEOUT)
        {
            mutexDelay = 0;
            continue;
        }
        if (woken == WAIT_OBJECT_0)
            break; // a stop control
        if (woken == WAIT_OBJECT_0 + 1)
        {
            const DWORD rein = ReadRein();
            behaviour.Journal("exit event, Rein=" + std::to_string(rein) + (ignoreStop ? " ignored" : ""));
            if (rein == 1 && !ignoreStop)
            {
                StopCommunicationService(behaviour);
                break;
            }
            continue;
        }
        behaviour.Journal("wait failed: " + std::to_string(::GetLastError()));
        break;
    }
    // The mutex is owned by this thread: release it before closing, so that no waiter sees
    // it abandoned.
    if (running.Get())
        ::ReleaseMutex(running.Get());
}
} // namespace

int main()
{
    return standin::ServiceProgram(STANDIN_FILE_NAME).Run(Run);
}
