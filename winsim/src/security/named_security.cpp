// GetNamedSecurityInfoW and SetNamedSecurityInfoW over the registered kinds of objects.
#include <aclapi.h>
#include <errhandlingapi.h>
#include <securitybaseapi.h>

#include "core/builtin_modules.h"
#include "core/start_list.h"
#include "core/startup.h"
#include "security/descriptor.h"
#include "security/named_security.h"

#include <cstring>

namespace winsim::security
{
namespace
{
// By type; a type nothing registered has neither function. Constant-initialised: nothing is
// built at a program's start or destroyed at its end.
constexpr size_t kTypes = SE_REGISTRY_WOW64_64KEY + 1;
constinit NamedSecurity g_handlers[kTypes]{};

bool Known(SE_OBJECT_TYPE type)
{
    return type >= 0 && static_cast<size_t>(type) < kTypes;
}

// Null for a type outside the table (the caller's value, unchecked so far).
const NamedSecurity* HandlerOf(SE_OBJECT_TYPE type)
{
    return Known(type) ? &g_handlers[type] : nullptr;
}
} // namespace

WINSIM_AT_START bool RegisterNamedSecurity(SE_OBJECT_TYPE type, NamedSecurity handler)
{
    if (!Known(type))
        StartListFull("named-security types", kTypes);
    g_handlers[type] = handler;
    return true;
}
} // namespace winsim::security

using namespace winsim::security;

DWORD GetNamedSecurityInfoW(LPCWSTR pObjectName, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo,
                            PSID* ppsidOwner, PSID* ppsidGroup, PACL* ppDacl, PACL* ppSacl,
                            PSECURITY_DESCRIPTOR* ppSecurityDescriptor)
{
    if (!pObjectName || !ppSecurityDescriptor)
        return ERROR_INVALID_PARAMETER;
    *ppSecurityDescriptor = nullptr;
    const NamedSecurity* handler = HandlerOf(ObjectType);
    if (!handler || !handler->get)
        return ERROR_INVALID_PARAMETER;
    std::vector<BYTE> sd;
    if (DWORD rc = handler->get(pObjectName, SecurityInfo, sd))
        return rc;
    void* block = LocalCopy(sd);
    if (!block)
        return ERROR_NOT_ENOUGH_MEMORY;
    BOOL present = FALSE, defaulted = FALSE;
    if (ppsidOwner)
        GetSecurityDescriptorOwner(block, ppsidOwner, &defaulted);
    if (ppsidGroup)
        GetSecurityDescriptorGroup(block, ppsidGroup, &defaulted);
    if (ppDacl)
    {
        *ppDacl = nullptr;
        GetSecurityDescriptorDacl(block, &present, ppDacl, &defaulted);
    }
    if (ppSacl)
    {
        *ppSacl = nullptr;
        GetSecurityDescriptorSacl(block, &present, ppSacl, &defaulted);
    }
    *ppSecurityDescriptor = block;
    return ERROR_SUCCESS;
}

DWORD SetNamedSecurityInfoW(LPWSTR pObjectName, SE_OBJECT_TYPE ObjectType, SECURITY_INFORMATION SecurityInfo,
                            PSID psidOwner, PSID psidGroup, PACL pDacl, PACL pSacl)
{
    if (!pObjectName)
        return ERROR_INVALID_PARAMETER;
    const NamedSecurity* handler = HandlerOf(ObjectType);
    if (!handler || !handler->set)
        return ERROR_INVALID_PARAMETER;
    SECURITY_DESCRIPTOR sd;
    InitializeSecurityDescriptor(&sd, SECURITY_DESCRIPTOR_REVISION);
    if ((SecurityInfo & OWNER_SECURITY_INFORMATION) && !SetSecurityDescriptorOwner(&sd, psidOwner, FALSE))
        return GetLastError();
    if ((SecurityInfo & GROUP_SECURITY_INFORMATION) && !SetSecurityDescriptorGroup(&sd, psidGroup, FALSE))
        return GetLastError();
    if (SecurityInfo & DACL_SECURITY_INFORMATION)
    {
        if (pDacl && !IsValidAcl(pDacl))
            return ERROR_INVALID_ACL;
        SetSecurityDescriptorDacl(&sd, TRUE, pDacl, FALSE);
        if (SecurityInfo & PROTECTED_DACL_SECURITY_INFORMATION)
            SetSecurityDescriptorControl(&sd, SE_DACL_PROTECTED, SE_DACL_PROTECTED);
    }
    if (SecurityInfo & SACL_SECURITY_INFORMATION)
    {
        if (pSacl && !IsValidAcl(pSacl))
            return ERROR_INVALID_ACL;
        SetSecurityDescriptorSacl(&sd, TRUE, pSacl, FALSE);
        if (SecurityInfo & PROTECTED_SACL_SECURITY_INFORMATION)
            SetSecurityDescriptorControl(&sd, SE_SACL_PROTECTED, SE_SACL_PROTECTED);
    }
    return handler->set(pObjectName, SecurityInfo, &sd);
}

WINSIM_EXPORT("advapi32.dll", GetNamedSecurityInfoW);
WINSIM_EXPORT("advapi32.dll", SetNamedSecurityInfoW);
