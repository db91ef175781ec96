// QueryServiceObjectSecurity, SetServiceObjectSecurity, and the services' part of
// GetNamedSecurityInfoW / SetNamedSecurityInfoW (SE_SERVICE), which go through them.
#include <winsvc.h>

#include "core/builtin_modules.h"
#include "core/machine.h"
#include "security/access.h"
#include "security/named_security.h"
#include "security/stored_parts.h"
#include "services/config_store.h"
#include "services/sc_handles.h"
#include "winsim/unique_handle.h"

#include <cstring>

using namespace winsim::services;
namespace machine = winsim::machine;
namespace security = winsim::security;

namespace
{
constexpr SECURITY_INFORMATION kParts =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | SACL_SECURITY_INFORMATION;
} // namespace

// The parts of the service's descriptor that are asked for, self-relative.
BOOL QueryServiceObjectSecurity(SC_HANDLE hService, SECURITY_INFORMATION dwSecurityInformation,
                                PSECURITY_DESCRIPTOR lpSecurityDescriptor, DWORD cbBufSize, LPDWORD pcbBytesNeeded)
{
    return Request("QueryServiceObjectSecurity", [&]() -> DWORD {
        if (DWORD rc = CheckServiceHandle(hService))
            return rc;
        if (!pcbBytesNeeded || (dwSecurityInformation & ~kParts))
            return ERROR_INVALID_PARAMETER;
        std::u16string name;
        if (DWORD rc = ResolveService(hService, winsim::access::RightsToReadSecurity(dwSecurityInformation), name))
            return rc;
        std::string out = security::StoredBlob(
            security::SelectParts(security::StoredDescriptor(ReadSecurity(name)), dwSecurityInformation));
        *pcbBytesNeeded = static_cast<DWORD>(out.size());
        if (!lpSecurityDescriptor || cbBufSize < out.size())
            return ERROR_INSUFFICIENT_BUFFER;
        std::memcpy(lpSecurityDescriptor, out.data(), out.size());
        return ERROR_SUCCESS;
    });
}

// Replaces the parts of the service's descriptor that are given.
BOOL SetServiceObjectSecurity(SC_HANDLE hService, SECURITY_INFORMATION dwSecurityInformation,
                              PSECURITY_DESCRIPTOR lpSecurityDescriptor)
{
    return Request("SetServiceObjectSecurity", [&]() -> DWORD {
        if (DWORD rc = CheckServiceHandle(hService))
            return rc;
        if (dwSecurityInformation & ~kParts || !dwSecurityInformation)
            return ERROR_INVALID_PARAMETER;
        winsim::security::Descriptor incoming;
        if (!lpSecurityDescriptor || !winsim::security::ReadDescriptor(lpSecurityDescriptor, incoming))
            return ERROR_INVALID_PARAMETER;
        std::u16string name;
        if (DWORD rc = ResolveService(hService, winsim::access::RightsToWriteSecurity(dwSecurityInformation), name))
            return rc;
        machine::Transaction transaction;
        auto current = security::StoredDescriptor(ReadSecurity(name));
        WriteSecurity(name, security::StoredBlob(security::MergeParts(current, incoming, dwSecurityInformation)));
        transaction.Commit();
        return ERROR_SUCCESS;
    });
}

namespace
{
// Runs `work` on the named service of this machine, opened with `rights` as a caller of the
// named-object functions would open it: the errors of OpenSCManagerW and OpenServiceW.
template <class Work> DWORD WithNamedService(const std::u16string& name, ACCESS_MASK rights, Work work)
{
    winsim::UniqueScHandle manager(OpenSCManagerW(nullptr, nullptr, SC_MANAGER_CONNECT));
    if (!manager)
        return GetLastError();
    winsim::UniqueScHandle service(OpenServiceW(manager.Get(), name.c_str(), rights));
    if (!service)
        return GetLastError();
    return work(service.Get());
}

DWORD GetNamedServiceSecurity(const std::u16string& name, SECURITY_INFORMATION what, std::vector<BYTE>& sd)
{
    what &= kParts;
    return WithNamedService(name, winsim::access::RightsToReadSecurity(what), [&](SC_HANDLE service) -> DWORD {
        DWORD size = 0;
        if (!QueryServiceObjectSecurity(service, what, nullptr, 0, &size) && GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return GetLastError();
        sd.assign(size, 0);
        if (!QueryServiceObjectSecurity(service, what, sd.data(), size, &size))
            return GetLastError();
        sd.resize(size);
        return ERROR_SUCCESS;
    });
}

DWORD SetNamedServiceSecurity(const std::u16string& name, SECURITY_INFORMATION what, const void* sd)
{
    what &= kParts; // the PROTECTED_ and UNPROTECTED_ bits travel in the descriptor's control
    return WithNamedService(name, winsim::access::RightsToWriteSecurity(what), [&](SC_HANDLE service) -> DWORD {
        return SetServiceObjectSecurity(service, what, const_cast<void*>(sd)) ? ERROR_SUCCESS : GetLastError();
    });
}
} // namespace

WINSIM_NAMED_SECURITY(SE_SERVICE, GetNamedServiceSecurity, SetNamedServiceSecurity);

WINSIM_EXPORT("advapi32.dll", QueryServiceObjectSecurity);
WINSIM_EXPORT("advapi32.dll", SetServiceObjectSecurity);
