// GetNamedSecurityInfoW and SetNamedSecurityInfoW over the registered kinds of objects.
#include <aclapi.h>
#include <errhandlingapi.h>
#include <securitybaseapi.h>

#include "core/builtin_modules.h"
#include "core/startup.h"
#include "security/descriptor.h"
#include "security/named_security.h"

#include <cstring>
#include <map>

namespace winsim::security
{
namespace
{
std::map<SE_OBJECT_TYPE, NamedSecurity>& Handlers()
{
    static std::map<SE_OBJECT_TYPE, NamedSecurity> handlers;
    return handlers;
}

const NamedSecurity* HandlerOf(SE_OBJECT_TYPE type)
{
    auto it = Handlers().find(type);
    return it == Handlers().end() ? nullptr : &it->second;
}
} // namespace

WINSIM_AT_START bool RegisterNamedSecurity(SE_OBJECT_TYPE type, NamedSecurity handler)
{
    Handlers()[type] = handler;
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
