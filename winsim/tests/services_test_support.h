// Helpers of the service tests: an owned SC_HANDLE and short forms of the common calls.
#pragma once

#include <winsvc.h>

#include <errhandlingapi.h>

#include "winsim/unique_handle.h"

#include <string>

namespace svctest
{
using Sc = winsim::UniqueScHandle;

inline SC_HANDLE Manager(DWORD access = SC_MANAGER_ALL_ACCESS)
{
    return OpenSCManagerW(nullptr, nullptr, access);
}

inline SC_HANDLE CreateOwn(SC_HANDLE manager, const std::u16string& name, const std::u16string& image,
                           DWORD start = SERVICE_DEMAND_START, DWORD type = SERVICE_WIN32_OWN_PROCESS)
{
    return CreateServiceW(manager, name.c_str(), nullptr, SERVICE_ALL_ACCESS, type, start, SERVICE_ERROR_NORMAL,
                          image.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr);
}

inline SERVICE_STATUS Status(SC_HANDLE service)
{
    SERVICE_STATUS status{};
    QueryServiceStatus(service, &status);
    return status;
}

// The error of a call that must fail: GetLastError, or 0 when it succeeded.
inline DWORD FailureOf(BOOL ok)
{
    return ok ? 0 : GetLastError();
}
} // namespace svctest
