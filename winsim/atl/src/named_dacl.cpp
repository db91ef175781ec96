#include "atlsecurity.h"

#include <aclapi.h>

namespace ATL
{
bool AtlGetDacl(LPCWSTR pszObjectName, SE_OBJECT_TYPE ObjectType, CDacl* pDacl)
{
    if (!pszObjectName || !pDacl)
        return false;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR sd = nullptr;
    DWORD rc = GetNamedSecurityInfoW(pszObjectName, ObjectType, DACL_SECURITY_INFORMATION, nullptr, nullptr, &dacl,
                                     nullptr, &sd);
    if (rc != ERROR_SUCCESS)
    {
        SetLastError(rc);
        return false;
    }
    try
    {
        if (dacl)
            *pDacl = *dacl;
        else
            pDacl->SetNull();
    }
    catch (...)
    {
        LocalFree(sd);
        throw;
    }
    LocalFree(sd);
    return true;
}

bool AtlSetDacl(LPCWSTR pszObjectName, SE_OBJECT_TYPE ObjectType, const CDacl& rDacl, DWORD dwInheritanceFlowControl)
{
    if (!pszObjectName)
        return false;
    std::u16string name(pszObjectName);
    DWORD rc = SetNamedSecurityInfoW(name.data(), ObjectType, DACL_SECURITY_INFORMATION | dwInheritanceFlowControl,
                                     nullptr, nullptr, const_cast<PACL>(rDacl.GetPACL()), nullptr);
    if (rc != ERROR_SUCCESS)
    {
        SetLastError(rc);
        return false;
    }
    return true;
}
} // namespace ATL
