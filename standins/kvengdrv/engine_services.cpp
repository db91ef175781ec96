#include "engine_services.h"

#include "text.h"

#include <winsim/unique_handle.h>


namespace kvengdrv
{
namespace
{
constexpr DWORD kStopWaitMs = 30000;
constexpr DWORD kPollMs = 100;

winsim::UniqueScHandle Manager(DWORD access)
{
    return winsim::UniqueScHandle(::OpenSCManagerW(nullptr, nullptr, access));
}

// The service, or null with the error of the open in `error` (read before the manager's
// handle is closed, which may change the last error).
winsim::UniqueScHandle Open(const char16_t* name, DWORD access, DWORD* error = nullptr)
{
    winsim::UniqueScHandle manager = Manager(SC_MANAGER_CONNECT);
    winsim::UniqueScHandle service(manager ? ::OpenServiceW(manager.Get(), name, access) : nullptr);
    if (error)
        *error = service ? ERROR_SUCCESS : ::GetLastError();
    return service;
}

DWORD State(SC_HANDLE service)
{
    SERVICE_STATUS status{};
    return ::QueryServiceStatus(service, &status) ? status.dwCurrentState : 0;
}

// The fresh "Parameters" of an install; some differ from what a product machine holds, so
// that a restore can be told from an install.
bool WriteParameters(const char16_t* name)
{
    const std::u16string path = std::u16string(u"SYSTEM\\CurrentControlSet\\Services\\") + name + u"\\Parameters";
    winsim::UniqueKey key;
    if (::RegCreateKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, key.Out(),
                          nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD logLevel = 1, installed = 1;
    const std::u16string mode = u"default";
    return ::RegSetValueExW(key.Get(), u"LogLevel", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&logLevel),
                            sizeof logLevel) == ERROR_SUCCESS &&
           ::RegSetValueExW(key.Get(), u"Mode", 0, REG_SZ, reinterpret_cast<const BYTE*>(mode.c_str()),
                            static_cast<DWORD>((mode.size() + 1) * sizeof(char16_t))) == ERROR_SUCCESS &&
           ::RegSetValueExW(key.Get(), u"FreshInstall", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&installed),
                            sizeof installed) == ERROR_SUCCESS;
}
} // namespace

const standin::Behaviour& Settings()
{
    static const auto* behaviour = new standin::Behaviour(STANDIN_FILE_NAME);
    return *behaviour;
}

bool AnyServiceExists()
{
    for (const char16_t* name : kServices)
        if (Open(name, SERVICE_QUERY_STATUS))
            return true;
    return false;
}

bool StopAll()
{
    bool stopped = true;
    for (const char16_t* name : kServices)
    {
        winsim::UniqueScHandle service = Open(name, SERVICE_STOP | SERVICE_QUERY_STATUS);
        if (!service || State(service.Get()) == SERVICE_STOPPED)
            continue;
        SERVICE_STATUS status{};
        ::ControlService(service.Get(), SERVICE_CONTROL_STOP, &status);
        for (DWORD waited = 0; State(service.Get()) != SERVICE_STOPPED && waited < kStopWaitMs; waited += kPollMs)
            ::Sleep(kPollMs);
        if (State(service.Get()) != SERVICE_STOPPED)
        {
            Settings().Journal("service " + standin::Narrow(name) + " did not stop");
            stopped = false;
        }
    }
    return stopped;
}

bool DeleteAll(DWORD killAfter)
{
    bool deleted = true;
    DWORD count = 0;
    for (const char16_t* name : kServices)
    {
        DWORD error = ERROR_SUCCESS;
        winsim::UniqueScHandle service = Open(name, DELETE, &error);
        if (!service)
        {
            deleted = deleted && error == ERROR_SERVICE_DOES_NOT_EXIST;
            continue;
        }
        deleted = ::DeleteService(service.Get()) && deleted;
        if (++count == killAfter)
        {
            Settings().Journal("killed inside KVAV_UnInstallServiceEx");
            ::TerminateProcess(::GetCurrentProcess(), 9);
        }
    }
    return deleted;
}

bool CreateAll(const std::u16string& serverPath, const std::u16string& driversFolder)
{
    const std::u16string folder = serverPath.substr(0, serverPath.find_last_of(u'\\') + 1);
    struct Created
    {
        const char16_t* name;
        DWORD type;
        DWORD start;
        std::u16string image;
    } services[] = {
        {u"KVBMServer", SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, u"\"" + serverPath + u"\""},
        {u"kvcomm", SERVICE_WIN32_OWN_PROCESS, SERVICE_AUTO_START, u"\"" + folder + u"kvcomm.exe\""},
        {u"kvactmon", SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, driversFolder + u"\\kvactmon.sys"},
        {u"kvevtmgr", SERVICE_KERNEL_DRIVER, SERVICE_DEMAND_START, driversFolder + u"\\kvevtmgr.sys"},
    };
    winsim::UniqueScHandle manager = Manager(SC_MANAGER_CREATE_SERVICE);
    if (!manager)
        return false;
    for (const auto& s : services)
    {
        winsim::UniqueScHandle service(::CreateServiceW(manager.Get(), s.name, s.name, SERVICE_ALL_ACCESS, s.type,
                                                        s.start, SERVICE_ERROR_NORMAL, s.image.c_str(), nullptr,
                                                        nullptr, nullptr, nullptr, nullptr));
        // One left by an uninstall that was cut off is installed afresh like the others.
        if (!service && ::GetLastError() == ERROR_SERVICE_EXISTS)
        {
            service.Reset(::OpenServiceW(manager.Get(), s.name, SERVICE_CHANGE_CONFIG));
            if (service && !::ChangeServiceConfigW(service.Get(), s.type, s.start, SERVICE_ERROR_NORMAL, s.image.c_str(),
                                                   nullptr, nullptr, nullptr, nullptr, nullptr, s.name))
            {
                const DWORD error = ::GetLastError();
                service.Close();
                ::SetLastError(error);
            }
        }
        if (!service)
        {
            Settings().Journal("cannot create " + standin::Narrow(s.name) + ": " + std::to_string(::GetLastError()));
            return false;
        }
        if (!WriteParameters(s.name))
            return false;
    }
    return true;
}

DWORD StartServer()
{
    DWORD error = ERROR_SUCCESS;
    winsim::UniqueScHandle service = Open(kEngineServer, SERVICE_START, &error);
    if (!service)
        return error;
    if (!::StartServiceW(service.Get(), 0, nullptr) && ::GetLastError() != ERROR_SERVICE_ALREADY_RUNNING)
        return ::GetLastError();
    return ERROR_SUCCESS;
}
} // namespace kvengdrv
