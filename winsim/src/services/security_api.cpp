// QueryServiceObjectSecurity, SetServiceObjectSecurity.
#include <winsvc.h>

#include "core/builtin_modules.h"
#include "core/machine.h"
#include "registry/descriptor.h"
#include "services/config_store.h"
#include "services/sc_handles.h"

#include <cstring>

using namespace winsim::services;
namespace machine = winsim::machine;
namespace registry = winsim::registry;

namespace
{
// The rights that reading or writing these parts of a descriptor needs.
ACCESS_MASK RightsToRead(SECURITY_INFORMATION info)
{
    ACCESS_MASK rights = 0;
    if (info & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION))
        rights |= READ_CONTROL;
    if (info & SACL_SECURITY_INFORMATION)
        rights |= ACCESS_SYSTEM_SECURITY;
    return rights;
}

ACCESS_MASK RightsToWrite(SECURITY_INFORMATION info)
{
    ACCESS_MASK rights = 0;
    if (info & (OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION))
        rights |= WRITE_OWNER;
    if (info & DACL_SECURITY_INFORMATION)
        rights |= WRITE_DAC;
    if (info & SACL_SECURITY_INFORMATION)
        rights |= ACCESS_SYSTEM_SECURITY;
    return rights;
}

constexpr SECURITY_INFORMATION kParts =
    OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION | SACL_SECURITY_INFORMATION;
} // namespace

// The parts of the service's descriptor that are asked for, self-relative.
BOOL QueryServiceObjectSecurity(SC_HANDLE hService, SECURITY_INFORMATION dwSecurityInformation,
                                PSECURITY_DESCRIPTOR lpSecurityDescriptor, DWORD cbBufSize, LPDWORD pcbBytesNeeded)
{
    return Request("QueryServiceObjectSecurity", [&]() -> DWORD {
        if (!pcbBytesNeeded || (dwSecurityInformation & ~kParts))
            return ERROR_INVALID_PARAMETER;
        std::u16string name;
        if (DWORD rc = ResolveService(hService, RightsToRead(dwSecurityInformation), name))
            return rc;
        std::string out = registry::StoredBlob(
            registry::SelectParts(registry::StoredDescriptor(ReadSecurity(name)), dwSecurityInformation));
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
        if (dwSecurityInformation & ~kParts || !dwSecurityInformation)
            return ERROR_INVALID_PARAMETER;
        winsim::security::Descriptor incoming;
        if (!lpSecurityDescriptor || !winsim::security::ReadDescriptor(lpSecurityDescriptor, incoming))
            return ERROR_INVALID_PARAMETER;
        std::u16string name;
        if (DWORD rc = ResolveService(hService, RightsToWrite(dwSecurityInformation), name))
            return rc;
        machine::Transaction transaction;
        auto current = registry::StoredDescriptor(ReadSecurity(name));
        WriteSecurity(name, registry::StoredBlob(registry::MergeParts(current, incoming, dwSecurityInformation)));
        transaction.Commit();
        return ERROR_SUCCESS;
    });
}

WINSIM_EXPORT("advapi32.dll", QueryServiceObjectSecurity);
WINSIM_EXPORT("advapi32.dll", SetServiceObjectSecurity);
