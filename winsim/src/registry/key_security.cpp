// RegGetKeySecurity, RegSetKeySecurity.
#include <winreg.h>

#include "core/builtin_modules.h"
#include "core/machine.h"
#include "registry/descriptor.h"
#include "registry/guard.h"
#include "registry/keys.h"
#include "security/access.h"

#include <cstring>

using namespace winsim::registry;

namespace
{
winsim::security::Descriptor StoredParts(KeyId key)
{
    return winsim::security::StoredDescriptor(Descriptor(key).value_or(std::string()));
}

DWORD GetSecurity(HKEY hKey, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR out, LPDWORD outSize)
{
    OpenKey key;
    if (DWORD rc = ResolveLive(hKey, winsim::access::RightsToReadSecurity(info), key))
        return rc;
    std::string sd = winsim::security::StoredBlob(winsim::security::SelectParts(StoredParts(key.id), info));
    if (!out || *outSize < sd.size())
    {
        *outSize = static_cast<DWORD>(sd.size());
        return ERROR_INSUFFICIENT_BUFFER;
    }
    std::memcpy(out, sd.data(), sd.size());
    *outSize = static_cast<DWORD>(sd.size());
    return ERROR_SUCCESS;
}

DWORD SetSecurity(HKEY hKey, SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR in)
{
    winsim::security::Descriptor incoming;
    if (!winsim::security::ReadDescriptor(in, incoming))
        return ERROR_INVALID_SECURITY_DESCR;
    winsim::machine::Transaction transaction;
    OpenKey key;
    if (DWORD rc = ResolveLive(hKey, winsim::access::RightsToWriteSecurity(info), key))
        return rc;
    SetDescriptor(key.id, winsim::security::StoredBlob(winsim::security::MergeParts(StoredParts(key.id), incoming, info)));
    transaction.Commit();
    return ERROR_SUCCESS;
}
} // namespace

LSTATUS RegGetKeySecurity(HKEY hKey, SECURITY_INFORMATION SecurityInformation,
                          PSECURITY_DESCRIPTOR pSecurityDescriptor, LPDWORD lpcbSecurityDescriptor)
{
    if (!lpcbSecurityDescriptor)
        return ERROR_INVALID_PARAMETER;
    return Guarded(
        "RegGetKeySecurity",
        [&] { return GetSecurity(hKey, SecurityInformation, pSecurityDescriptor, lpcbSecurityDescriptor); });
}

LSTATUS RegSetKeySecurity(HKEY hKey, SECURITY_INFORMATION SecurityInformation,
                          PSECURITY_DESCRIPTOR pSecurityDescriptor)
{
    if (!pSecurityDescriptor)
        return ERROR_INVALID_PARAMETER;
    return Guarded("RegSetKeySecurity",
                   [&] { return SetSecurity(hKey, SecurityInformation, pSecurityDescriptor); });
}

WINSIM_EXPORT("advapi32.dll", RegGetKeySecurity);
WINSIM_EXPORT("advapi32.dll", RegSetKeySecurity);
