#include "KvPfwServiceSecurity.h"

#include "KvComn_DebugLog.h"
#include "KvComn_Platform.h"
#include "RX_ResultCodes.h"

#include <initializer_list>

namespace Level = KvCommon::TraceLevel;
using RX::AccessControl::SecurityInfo;

namespace
{
constexpr DWORD kOsVistaOrLater = 25;
constexpr WCHAR kMutexName[] = u"RX_MUTEXNAME_SERVICE_SECURITY_KVPFW";
// Every service right but DELETE and SERVICE_CHANGE_CONFIG: the protected state.
constexpr DWORD kProtectedMask = 0x000E01FD;
constexpr DWORD kAllAccessMask = SERVICE_ALL_ACCESS;

// The map filled with the objects, each wanting the mask for the Administrators' allowed ACE.
HRESULT FillSecurityInfo(DWORD dwAccessMask, std::initializer_list<LPCWSTR> objects, SecurityInfo& securityInfo)
{
    securityInfo.clear();
    const RX::AccessControl::ArrayOfAce aces = {
        RX::AccessControl::AceEntry(true, ATL::Sids::Admins(), dwAccessMask)};
    RX::AccessControl::SecurityObjectKey key;
    for (LPCWSTR pszName : objects)
    {
        key.SetName(pszName);
        key.SetType(SE_SERVICE);
        securityInfo.insert({key, aces});
    }
    return RX::Result::kSuccess;
}

bool IsVistaOrLater()
{
    return KvCommon::Platform::CheckOsType(kOsVistaOrLater);
}

// One of the two slots that fill the map: its enter and leave lines and its failure line.
template <typename Fill>
HRESULT TracedFill(LPCWSTR pszClass, LPCWSTR pszSlot, Fill fill)
{
    KVTRACE(Level::EnterLeave, u"[Enter] %s::%s()...", pszClass, pszSlot);
    HRESULT hr = fill();
    if (FAILED(hr))
        KVTRACE(Level::Failure, u"*** %s::%s() - this->GetUpdateSecurityInfo() failed. [0x%08x]", pszClass, pszSlot, hr);
    KVTRACE(Level::EnterLeave, u"[Leave] %s::%s()...", pszClass, pszSlot);
    return hr;
}
} // namespace

CKvPfwServiceSecurity::CKvPfwServiceSecurity() : ObjectSecurity(true)
{
}

CKvPfwServiceSecurity::~CKvPfwServiceSecurity() = default;

HRESULT CKvPfwServiceSecurity::GetUpdateSecurityInfo(DWORD dwAccessMask, SecurityInfo& securityInfo)
{
    if (IsVistaOrLater())
        return FillSecurityInfo(dwAccessMask, {u"KvPfw", u"kvlwf", u"kvwfp"}, securityInfo);
    return FillSecurityInfo(dwAccessMask, {u"KvPfw", u"kvcfw"}, securityInfo);
}

HRESULT CKvPfwServiceSecurity::GetUpdateSecurityInfoToEnable(SecurityInfo& securityInfo)
{
    return TracedFill(u"CKvPfwServiceSecurity", u"GetUpdateSecurityInfoToEnable",
                      [&] { return GetUpdateSecurityInfo(kProtectedMask, securityInfo); });
}

HRESULT CKvPfwServiceSecurity::GetUpdateSecurityInfoToDisable(SecurityInfo& securityInfo)
{
    return TracedFill(u"CKvPfwServiceSecurity", u"GetUpdateSecurityInfoToDisable",
                      [&] { return GetUpdateSecurityInfo(kAllAccessMask, securityInfo); });
}

std::u16string CKvPfwServiceSecurity::GetMutexName()
{
    return kMutexName;
}

CKvPfwDriverSecurity::CKvPfwDriverSecurity() : ObjectSecurity(true)
{
}

CKvPfwDriverSecurity::~CKvPfwDriverSecurity() = default;

HRESULT CKvPfwDriverSecurity::GetUpdateSecurityInfo(DWORD dwAccessMask, SecurityInfo& securityInfo)
{
    if (IsVistaOrLater())
        return FillSecurityInfo(dwAccessMask, {u"kvlwf", u"kvwfp"}, securityInfo);
    return FillSecurityInfo(dwAccessMask, {u"kvcfw"}, securityInfo);
}

HRESULT CKvPfwDriverSecurity::GetUpdateSecurityInfoToEnable(SecurityInfo& securityInfo)
{
    return TracedFill(u"CKvPfwDriverSecurity", u"GetUpdateSecurityInfoToEnable",
                      [&] { return GetUpdateSecurityInfo(kProtectedMask, securityInfo); });
}

HRESULT CKvPfwDriverSecurity::GetUpdateSecurityInfoToDisable(SecurityInfo& securityInfo)
{
    return TracedFill(u"CKvPfwDriverSecurity", u"GetUpdateSecurityInfoToDisable",
                      [&] { return GetUpdateSecurityInfo(kAllAccessMask, securityInfo); });
}

std::u16string CKvPfwDriverSecurity::GetMutexName()
{
    return kMutexName;
}
