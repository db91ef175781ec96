#include "KvComn_Service.h"

#include "KvComn_Reg.h"

#include <memory>

namespace KvCommon::Service
{
namespace
{
void SetError(DWORD* error, DWORD value)
{
    if (error)
        *error = value;
}

bool Fail(DWORD* error, DWORD value)
{
    SetError(error, value);
    return false;
}

bool Succeed(DWORD* error)
{
    SetError(error, ERROR_SUCCESS);
    return true;
}

bool FromCall(BOOL ok, DWORD* error)
{
    return ok ? Succeed(error) : Fail(error, ::GetLastError());
}

struct LocalFreer
{
    void operator()(void* p) const { ::LocalFree(p); }
};
} // namespace

Base::~Base()
{
    if (m_hService)
        CloseService();
    if (m_hManager)
        Disconnect();
}

bool Base::Ready(DWORD* error) const
{
    if (!m_hManager || !m_hService)
        return Fail(error, ERROR_INVALID_HANDLE);
    return true;
}

bool Base::Connect(int& mode, DWORD* error)
{
    if (m_hManager)
        return Fail(error, ERROR_OBJECT_ALREADY_EXISTS);
    DWORD access;
    switch (mode)
    {
    case kConnectRead: access = GENERIC_READ; break;
    case kConnectExecute: access = GENERIC_EXECUTE; break;
    case kConnectAll: access = SC_MANAGER_ALL_ACCESS; break;
    default: return Fail(error, ERROR_BAD_ARGUMENTS);
    }
    m_hManager = ::OpenSCManagerW(nullptr, SERVICES_ACTIVE_DATABASEW, access);
    return FromCall(m_hManager != nullptr, error);
}

bool Base::Disconnect(DWORD* error)
{
    if (!m_hManager)
        return Fail(error, ERROR_INVALID_HANDLE);
    if (!::CloseServiceHandle(m_hManager))
        return Fail(error, ::GetLastError());
    m_hManager = nullptr;
    return Succeed(error);
}

bool Base::Open(const std::u16string& name, DWORD& access, DWORD* error)
{
    if (!m_hManager)
        return Fail(error, ERROR_INVALID_HANDLE);
    if (m_hService)
        return Fail(error, ERROR_OBJECT_ALREADY_EXISTS);
    if (name.empty())
        return Fail(error, ERROR_BAD_ARGUMENTS);
    m_hService = ::OpenServiceW(m_hManager, name.c_str(), access);
    return FromCall(m_hService != nullptr, error);
}

bool Base::Open(const WCHAR* name, DWORD& access, DWORD* error)
{
    return Open(std::u16string(name ? name : u""), access, error);
}

bool Base::CloseService(DWORD* error)
{
    if (!m_hManager)
        return Fail(error, ERROR_INVALID_HANDLE);
    if (!m_hService)
        return Fail(error, ERROR_OBJECT_ALREADY_EXISTS);
    if (!::CloseServiceHandle(m_hService))
        return Fail(error, ::GetLastError());
    m_hService = nullptr;
    return Succeed(error);
}

bool Base::QueryStatus(SERVICE_STATUS& status, DWORD* error)
{
    status = SERVICE_STATUS{};
    if (!Ready(error))
        return false;
    return FromCall(::QueryServiceStatus(m_hService, &status), error);
}

bool Base::Start(DWORD& argc, const WCHAR** argv, DWORD* error)
{
    if (!Ready(error))
        return false;
    return FromCall(::StartServiceW(m_hService, argc, argv), error);
}

bool Base::WaitForStatus(DWORD& state, DWORD& attempts, DWORD& pause, SERVICE_STATUS* status, DWORD* error)
{
    if (!Ready(error))
        return false;
    SERVICE_STATUS last{};
    bool reached = false;
    for (DWORD attempt = 0; attempt < attempts && !reached; ++attempt)
    {
        if (!QueryStatus(last, error))
            return false;
        reached = last.dwCurrentState == state;
        if (!reached)
            ::Sleep(pause);
    }
    if (!reached)
        return Fail(error, ERROR_TIMEOUT);
    if (status)
        *status = last;
    return Succeed(error);
}

bool Base::QueryConfig(DWORD& type, DWORD& start, DWORD& errorControl, std::u16string& imagePath,
                       std::u16string& group, DWORD& tagId, std::u16string& dependencies, std::u16string& startName,
                       std::u16string& displayName, DWORD* error)
{
    if (!Ready(error))
        return false;
    DWORD needed = 0;
    if (::QueryServiceConfigW(m_hService, nullptr, 0, &needed))
        return Fail(error, ERROR_INSUFFICIENT_BUFFER); // a configuration always has a size
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return Fail(error, ::GetLastError());
    std::unique_ptr<void, LocalFreer> buffer(::LocalAlloc(LMEM_FIXED, needed));
    if (!buffer)
        return Fail(error, ::GetLastError());
    auto* config = static_cast<QUERY_SERVICE_CONFIGW*>(buffer.get());
    if (!::QueryServiceConfigW(m_hService, config, needed, &needed))
        return Fail(error, ::GetLastError());
    auto text = [](const WCHAR* s) { return std::u16string(s ? s : u""); };
    type = config->dwServiceType;
    start = config->dwStartType;
    errorControl = config->dwErrorControl;
    imagePath = text(config->lpBinaryPathName);
    group = text(config->lpLoadOrderGroup);
    tagId = config->dwTagId;
    dependencies = text(config->lpDependencies);
    startName = text(config->lpServiceStartName);
    displayName = text(config->lpDisplayName);
    return Succeed(error);
}

bool QueryStatus(const std::u16string& name, SERVICE_STATUS& status, DWORD* error)
{
    status = SERVICE_STATUS{};
    if (name.empty())
        return Fail(error, ERROR_BAD_ARGUMENTS);
    Base service;
    int mode = kConnectRead;
    DWORD access = SERVICE_QUERY_STATUS;
    if (!service.Connect(mode, error) || !service.Open(name, access, error) || !service.QueryStatus(status, error))
        return false;
    return service.CloseService(error) && service.Disconnect(error);
}

bool Exist(const std::u16string& name, DWORD* error)
{
    if (name.empty())
        return Fail(error, ERROR_BAD_ARGUMENTS);
    Base service;
    int mode = kConnectRead;
    DWORD access = SERVICE_QUERY_STATUS;
    if (!service.Connect(mode, error) || !service.Open(name, access, error))
        return false;
    SetError(error, ERROR_SUCCESS); // the answer stands whatever the close and disconnect say
    return true;
}

bool ExistAndStays(const std::u16string& name, DWORD* error)
{
    if (!Exist(name, error))
        return false;
    // The manager keeps the mark in the service's key, where the key's readers see it too.
    const DWORD notMarked = 0;
    DWORD readError = ERROR_SUCCESS;
    const DWORD deleteFlag = Storage::Reg::QueryValue(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Services\\" + name,
                                                      u"DeleteFlag", &notMarked, 0, &readError);
    if (readError == ERROR_FILE_NOT_FOUND)
        return Succeed(error);
    if (readError != ERROR_SUCCESS)
        return Fail(error, readError);
    return deleteFlag == 0 ? Succeed(error) : Fail(error, ERROR_SERVICE_MARKED_FOR_DELETE);
}
} // namespace KvCommon::Service
