// RegGetKeySecurity, RegSetKeySecurity.
#include <winreg.h>

#include "core/builtin_modules.h"
#include "core/machine.h"
#include "registry/descriptor.h"
#include "registry/guard.h"
#include "registry/keys.h"

#include <cstring>

using namespace winsim::registry;

namespace
{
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

DescriptorParts StoredParts(KeyId key)
{
    DescriptorParts parts;
    ReadStoredDescriptor(Descriptor(key).value_or(std::string()), parts);
    return parts;
}
} // namespace

LSTATUS RegGetKeySecurity(HKEY hKey, SECURITY_INFORMATION SecurityInformation,
                          PSECURITY_DESCRIPTOR pSecurityDescriptor, LPDWORD lpcbSecurityDescriptor)
{
    if (!lpcbSecurityDescriptor)
        return ERROR_INVALID_PARAMETER;
    return Guarded("RegGetKeySecurity",
                   [&]() -> DWORD
                   {
                       OpenKey key;
                       if (DWORD rc = ResolveLive(hKey, RightsToRead(SecurityInformation), key))
                           return rc;
                       std::string sd =
                           BuildDescriptor(SelectParts(StoredParts(key.id), SecurityInformation));
                       if (!pSecurityDescriptor || *lpcbSecurityDescriptor < sd.size())
                       {
                           *lpcbSecurityDescriptor = static_cast<DWORD>(sd.size());
                           return ERROR_INSUFFICIENT_BUFFER;
                       }
                       std::memcpy(pSecurityDescriptor, sd.data(), sd.size());
                       *lpcbSecurityDescriptor = static_cast<DWORD>(sd.size());
                       return ERROR_SUCCESS;
                   });
}

LSTATUS RegSetKeySecurity(HKEY hKey, SECURITY_INFORMATION SecurityInformation,
                          PSECURITY_DESCRIPTOR pSecurityDescriptor)
{
    if (!pSecurityDescriptor)
        return ERROR_INVALID_PARAMETER;
    return Guarded("RegSetKeySecurity",
                   [&]() -> DWORD
                   {
                       DescriptorParts incoming;
                       if (!ReadCallerDescriptor(pSecurityDescriptor, incoming))
                           return ERROR_INVALID_SECURITY_DESCR;
                       winsim::machine::Transaction transaction;
                       OpenKey key;
                       if (DWORD rc = ResolveLive(hKey, RightsToWrite(SecurityInformation), key))
                           return rc;
                       SetDescriptor(key.id, BuildDescriptor(MergeParts(StoredParts(key.id), incoming,
                                                                        SecurityInformation)));
                       transaction.Commit();
                       return ERROR_SUCCESS;
                   });
}

WINSIM_EXPORT("advapi32.dll", RegGetKeySecurity);
WINSIM_EXPORT("advapi32.dll", RegSetKeySecurity);
