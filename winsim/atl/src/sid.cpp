#include "atlsecurity.h"

#include <sddl.h>

#include <cstring>

namespace ATL
{
namespace
{
std::vector<BYTE> CopyOf(const SID* sid)
{
    if (!sid || !IsValidSid(const_cast<SID*>(sid)))
        AtlThrow(HRESULT_FROM_WIN32(ERROR_INVALID_SID));
    auto bytes = reinterpret_cast<const BYTE*>(sid);
    return std::vector<BYTE>(bytes, bytes + GetLengthSid(const_cast<SID*>(sid)));
}

CSid WellKnown(WELL_KNOWN_SID_TYPE type)
{
    BYTE buffer[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof buffer;
    if (!CreateWellKnownSid(type, nullptr, buffer, &size))
        AtlThrowLastWin32();
    return CSid(*reinterpret_cast<const SID*>(buffer));
}
} // namespace

CSid::CSid(LPCWSTR pszAccountName, LPCWSTR pszSystem)
{
    if (!LoadAccount(pszAccountName, pszSystem))
        AtlThrowLastWin32();
}

CSid::CSid(const SID* pSid, LPCWSTR pszSystem) : m_sid(CopyOf(pSid)) {}

CSid::CSid(const SID& rhs) : m_sid(CopyOf(&rhs)) {}

bool CSid::LoadAccount(LPCWSTR pszAccountName, LPCWSTR pszSystem)
{
    if (!pszAccountName)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    BYTE buffer[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof buffer, domainSize = 0;
    SID_NAME_USE use;
    LookupAccountNameW(pszSystem, pszAccountName, buffer, &size, nullptr, &domainSize, &use);
    std::u16string domain(domainSize, u'\0');
    size = sizeof buffer;
    if (!LookupAccountNameW(pszSystem, pszAccountName, buffer, &size, domain.data(), &domainSize, &use))
        return false;
    m_sid.assign(buffer, buffer + size);
    m_lookedUp = false;
    return true;
}

bool CSid::LoadAccount(const SID* pSid, LPCWSTR pszSystem)
{
    if (!pSid || !IsValidSid(const_cast<SID*>(pSid)))
    {
        SetLastError(ERROR_INVALID_SID);
        return false;
    }
    m_sid = CopyOf(pSid);
    m_lookedUp = false;
    return true;
}

void CSid::LookUp() const
{
    if (m_lookedUp || m_sid.empty())
        return;
    m_lookedUp = true;
    WCHAR name[256], domain[256];
    DWORD nameSize = 256, domainSize = 256;
    SID_NAME_USE use;
    if (LookupAccountSidW(nullptr, const_cast<BYTE*>(m_sid.data()), name, &nameSize, domain, &domainSize, &use))
    {
        m_account = name;
        m_domain = domain;
        m_use = use;
    }
}

LPCWSTR CSid::AccountName() const
{
    LookUp();
    return m_account.c_str();
}

LPCWSTR CSid::Domain() const
{
    LookUp();
    return m_domain.c_str();
}

SID_NAME_USE CSid::SidNameUse() const
{
    LookUp();
    return m_use;
}

LPCWSTR CSid::Sid() const
{
    m_text.clear();
    LPWSTR text = nullptr;
    if (!m_sid.empty() && ConvertSidToStringSidW(const_cast<BYTE*>(m_sid.data()), &text))
    {
        m_text = text;
        LocalFree(text);
    }
    return m_text.c_str();
}

const SID* CSid::GetPSID() const
{
    return m_sid.empty() ? nullptr : reinterpret_cast<const SID*>(m_sid.data());
}

UCHAR CSid::GetSubAuthorityCount() const
{
    return m_sid.empty() ? 0 : m_sid[1];
}

DWORD CSid::GetSubAuthority(DWORD nSubAuthority) const
{
    if (nSubAuthority >= GetSubAuthorityCount())
        AtlThrow(E_INVALIDARG);
    DWORD value;
    std::memcpy(&value, &m_sid[8 + 4 * nSubAuthority], 4);
    return value;
}

const SID_IDENTIFIER_AUTHORITY* CSid::GetPSID_IDENTIFIER_AUTHORITY() const
{
    return m_sid.empty() ? nullptr : &GetPSID()->IdentifierAuthority;
}

bool CSid::EqualPrefix(const CSid& rhs) const
{
    return IsValid() && rhs.IsValid() &&
           EqualPrefixSid(const_cast<BYTE*>(m_sid.data()), const_cast<BYTE*>(rhs.m_sid.data()));
}

namespace Sids
{
CSid World() { return WellKnown(WinWorldSid); }
CSid CreatorOwner() { return WellKnown(WinCreatorOwnerSid); }
CSid CreatorGroup() { return WellKnown(WinCreatorGroupSid); }
CSid Interactive() { return WellKnown(WinInteractiveSid); }
CSid Service() { return WellKnown(WinServiceSid); }
CSid Network() { return WellKnown(WinNetworkSid); }
CSid AuthenticatedUser() { return WellKnown(WinAuthenticatedUserSid); }
CSid System() { return WellKnown(WinLocalSystemSid); }
CSid LocalService() { return WellKnown(WinLocalServiceSid); }
CSid NetworkService() { return WellKnown(WinNetworkServiceSid); }
CSid Admins() { return WellKnown(WinBuiltinAdministratorsSid); }
CSid Users() { return WellKnown(WinBuiltinUsersSid); }
CSid Guests() { return WellKnown(WinBuiltinGuestsSid); }
CSid PowerUsers() { return WellKnown(WinBuiltinPowerUsersSid); }
CSid BackupOps() { return WellKnown(WinBuiltinBackupOperatorsSid); }
} // namespace Sids
} // namespace ATL
