// QueryServiceStatus, QueryServiceStatusEx, QueryServiceConfigW.
#include <winsvc.h>

#include "core/builtin_modules.h"
#include "core/machine.h"
#include "services/lifecycle.h"
#include "services/sc_handles.h"

#include <cstring>

using namespace winsim::services;
namespace machine = winsim::machine;

namespace
{
// The service's status as of now, or the error of the handle.
DWORD StatusOf(SC_HANDLE handle, Config& config, Status& status)
{
    std::u16string name;
    if (DWORD rc = ResolveService(handle, SERVICE_QUERY_STATUS, name))
        return rc;
    machine::Transaction transaction;
    auto found = ReadConfig(name);
    if (!found)
        return ERROR_SERVICE_DOES_NOT_EXIST;
    config = *found;
    status = CurrentStatus(config);
    transaction.Commit();
    return ERROR_SUCCESS;
}

void Fill(const Config& config, const Status& status, SERVICE_STATUS& out)
{
    out.dwServiceType = config.type;
    out.dwCurrentState = status.state;
    out.dwControlsAccepted = status.controlsAccepted;
    out.dwWin32ExitCode = status.win32ExitCode;
    out.dwServiceSpecificExitCode = status.serviceExitCode;
    out.dwCheckPoint = status.checkPoint;
    out.dwWaitHint = status.waitHint;
}

// The account a service runs as, as the configuration reports it.
std::u16string StartName(const Config& config)
{
    if (!config.objectName.empty() || !RunsInProcess(config.type))
        return config.objectName;
    return u"LocalSystem";
}

// Copies the strings after the record, each NUL-terminated (the list double-terminated).
class StringArea
{
public:
    StringArea(BYTE* start) : m_next(reinterpret_cast<WCHAR*>(start)) {}
    LPWSTR Put(const std::u16string& units)
    {
        LPWSTR at = m_next;
        std::memcpy(at, units.data(), units.size() * sizeof(WCHAR));
        m_next += units.size();
        return at;
    }

private:
    WCHAR* m_next;
};

std::u16string Terminated(std::u16string_view s)
{
    return std::u16string(s) + u'\0';
}

std::u16string DependencyList(const Config& config)
{
    std::u16string list;
    for (const auto& name : config.dependencies)
        list += name + u'\0';
    return list + u'\0';
}
} // namespace

// The service's status as it last reported it.
BOOL QueryServiceStatus(SC_HANDLE hService, LPSERVICE_STATUS lpServiceStatus)
{
    return Request("QueryServiceStatus", [&]() -> DWORD {
        if (DWORD rc = CheckServiceHandle(hService))
            return rc;
        if (!lpServiceStatus)
            return ERROR_INVALID_ADDRESS;
        Config config;
        Status status;
        if (DWORD rc = StatusOf(hService, config, status))
            return rc;
        Fill(config, status, *lpServiceStatus);
        return ERROR_SUCCESS;
    });
}

// The status with the service's process id (SC_STATUS_PROCESS_INFO).
BOOL QueryServiceStatusEx(SC_HANDLE hService, SC_STATUS_TYPE InfoLevel, LPBYTE lpBuffer, DWORD cbBufSize,
                          LPDWORD pcbBytesNeeded)
{
    return Request("QueryServiceStatusEx", [&]() -> DWORD {
        if (DWORD rc = CheckServiceHandle(hService))
            return rc;
        if (InfoLevel != SC_STATUS_PROCESS_INFO)
            return ERROR_INVALID_LEVEL;
        if (!pcbBytesNeeded)
            return ERROR_INVALID_ADDRESS;
        *pcbBytesNeeded = sizeof(SERVICE_STATUS_PROCESS);
        if (!lpBuffer || cbBufSize < sizeof(SERVICE_STATUS_PROCESS))
            return ERROR_INSUFFICIENT_BUFFER;
        Config config;
        Status status;
        if (DWORD rc = StatusOf(hService, config, status))
            return rc;
        SERVICE_STATUS plain{};
        Fill(config, status, plain);
        SERVICE_STATUS_PROCESS out{};
        std::memcpy(&out, &plain, sizeof(plain));
        out.dwProcessId = RunsInProcess(config.type) && status.state != SERVICE_STOPPED ? status.pid : 0;
        std::memcpy(lpBuffer, &out, sizeof(out));
        return ERROR_SUCCESS;
    });
}

// The service's configuration, its strings after the record; never a null string.
BOOL QueryServiceConfigW(SC_HANDLE hService, LPQUERY_SERVICE_CONFIGW lpServiceConfig, DWORD cbBufSize,
                         LPDWORD pcbBytesNeeded)
{
    return Request("QueryServiceConfigW", [&]() -> DWORD {
        std::u16string name;
        if (DWORD rc = ResolveService(hService, SERVICE_QUERY_CONFIG, name))
            return rc;
        if (!pcbBytesNeeded)
            return ERROR_INVALID_ADDRESS;
        auto config = ReadConfig(name);
        if (!config)
            return ERROR_SERVICE_DOES_NOT_EXIST;
        const std::u16string strings[] = {
            Terminated(config->imagePath), Terminated(config->group), DependencyList(*config),
            Terminated(StartName(*config)),
            Terminated(config->displayName.empty() ? config->name : config->displayName)};
        size_t needed = sizeof(QUERY_SERVICE_CONFIGW);
        for (const auto& s : strings)
            needed += s.size() * sizeof(WCHAR);
        *pcbBytesNeeded = static_cast<DWORD>(needed);
        if (!lpServiceConfig || cbBufSize < needed)
            return ERROR_INSUFFICIENT_BUFFER;
        QUERY_SERVICE_CONFIGW& out = *lpServiceConfig;
        out.dwServiceType = config->type;
        out.dwStartType = config->start;
        out.dwErrorControl = config->errorControl;
        out.dwTagId = 0;
        StringArea area(reinterpret_cast<BYTE*>(lpServiceConfig) + sizeof(QUERY_SERVICE_CONFIGW));
        out.lpBinaryPathName = area.Put(strings[0]);
        out.lpLoadOrderGroup = area.Put(strings[1]);
        out.lpDependencies = area.Put(strings[2]);
        out.lpServiceStartName = area.Put(strings[3]);
        out.lpDisplayName = area.Put(strings[4]);
        return ERROR_SUCCESS;
    });
}

WINSIM_EXPORT("advapi32.dll", QueryServiceStatus);
WINSIM_EXPORT("advapi32.dll", QueryServiceStatusEx);
WINSIM_EXPORT("advapi32.dll", QueryServiceConfigW);
