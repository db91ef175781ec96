// For tests that run the stand-ins on their machine: install one into the product folder,
// register it as a service, set what it should do, and end it when a test is done with it.
#pragma once

#include <windows.h>

#include <winsim/unique_handle.h>

#include "programs.h"
#include "registry_test_support.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

namespace rxtest
{
// A service or manager handle closed on every path.
using ScHandle = winsim::UniqueScHandle;

// The named service opened for `access`; empty when it cannot be.
inline ScHandle OpenNamedService(const char16_t* serviceName, DWORD access)
{
    ScHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    return ScHandle(manager ? ::OpenServiceW(manager.Get(), serviceName, access) : nullptr);
}

// The product folder of the test's machine.
inline constexpr const char16_t* kProductFolder = u"C:\\Program Files\\Korvalenti\\Brindlex\\";

// Copies the stand-in from the build's bin folder into the product folder of
// the test's machine (WINSIM_PREFIX) and returns its Windows path.
inline std::u16string InstallStandin(const std::string& fileName)
{
    const auto folder = MachineFolder() / "drive_c" / "Program Files" /
                        "Korvalenti" / "Brindlex";
    std::filesystem::create_directories(folder);
    std::filesystem::copy_file(BinDir() / fileName, folder / fileName,
                               std::filesystem::copy_options::skip_existing); // it may be running
    std::u16string path = kProductFolder;
    for (char c : fileName)
        path += static_cast<char16_t>(c);
    return path;
}

// Installs the stand-in and registers it as an own-process, demand-start service (true also
// when the service is there already).
inline bool InstallService(const char16_t* serviceName, const std::string& fileName)
{
    const std::u16string image = u"\"" + InstallStandin(fileName) + u"\"";
    ScHandle manager(::OpenSCManagerW(nullptr, nullptr, SC_MANAGER_ALL_ACCESS));
    ScHandle service(::CreateServiceW(manager.Get(), serviceName, nullptr, SERVICE_ALL_ACCESS,
                                      SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START, SERVICE_ERROR_NORMAL,
                                      image.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr));
    return service || ::GetLastError() == ERROR_SERVICE_EXISTS;
}

// One DWORD value of HKLM, its key created when missing.
inline void SetDword(const char16_t* path, const char16_t* name, DWORD value)
{
    winsim::UniqueKey key;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path, 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Out(), nullptr) ==
        ERROR_SUCCESS)
        ::RegSetValueExW(key.Get(), name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
}

// One DWORD of the stand-in's behaviour (HKLM\Software\WinSim\Standins\<file name>).
inline void SetBehaviour(const std::string& fileName, const char16_t* name, DWORD value)
{
    std::u16string key = u"Software\\WinSim\\Standins\\";
    for (char c : fileName)
        key += static_cast<char16_t>(c);
    SetDword(key.c_str(), name, value);
}

// Forgets every setting of the stand-in's behaviour, as on a machine just provisioned.
inline void ForgetBehaviour(const std::string& fileName)
{
    RemoveTree(HKEY_LOCAL_MACHINE, u"Software\\WinSim\\Standins\\" + std::u16string(fileName.begin(), fileName.end()));
}

// Runs the machine's clock `rate` times faster (every Sleep and wait time-out shrinks), but
// gives a service process ten minutes of that clock to connect, so that a slow host does not
// fail its start.
inline void FastClock(DWORD rate)
{
    SetDword(u"Software\\WinSim", u"ClockRate", rate);
    SetDword(u"SYSTEM\\CurrentControlSet\\Control", u"ServicesPipeTimeout", 600000);
}

// The service's state, 0 when it cannot be read.
inline DWORD ServiceState(const char16_t* serviceName)
{
    ScHandle service = OpenNamedService(serviceName, SERVICE_QUERY_STATUS);
    SERVICE_STATUS status{};
    return service && ::QueryServiceStatus(service.Get(), &status) ? status.dwCurrentState : 0;
}

// Waits in the host's time, since the machine's clock may run fast, until the service is in
// `state`; false when it did not get there within ten seconds.
inline bool WaitForState(const char16_t* serviceName, DWORD state)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ServiceState(serviceName) != state)
    {
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Ends the service's process when it still runs (a stand-in told to ignore stops, say), so
// that nothing outlives the test's machine.
inline void EndService(const char16_t* serviceName)
{
    ScHandle service = OpenNamedService(serviceName, SERVICE_QUERY_STATUS);
    SERVICE_STATUS_PROCESS status{};
    DWORD needed = 0;
    if (!service || !::QueryServiceStatusEx(service.Get(), SC_STATUS_PROCESS_INFO, reinterpret_cast<LPBYTE>(&status),
                                            sizeof status, &needed) ||
        status.dwProcessId == 0)
        return;
    if (HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, status.dwProcessId))
    {
        ::TerminateProcess(process, 1);
        ::WaitForSingleObject(process, 10000);
        ::CloseHandle(process);
    }
}
} // namespace rxtest
