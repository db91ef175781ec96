// The well-known SIDs: CreateWellKnownSid, IsWellKnownSid and the table behind them.
#include <securitybaseapi.h>

#include "core/builtin_modules.h"
#include "core/fail.h"
#include "security/sid.h"

#include <cstring>

namespace winsim::security
{
namespace
{
constexpr DWORD kNone = 0xFFFFFFFFu;

struct WellKnown
{
    WELL_KNOWN_SID_TYPE type;
    uint64_t authority;
    DWORD sub0; // kNone: no sub-authority
    DWORD sub1;
    bool domainRelative; // the domain SID followed by sub0
};

constexpr WellKnown kTable[] = {
    {WinNullSid, 0, 0, kNone, false},
    {WinWorldSid, 1, 0, kNone, false},
    {WinLocalSid, 2, 0, kNone, false},
    {WinCreatorOwnerSid, 3, 0, kNone, false},
    {WinCreatorGroupSid, 3, 1, kNone, false},
    {WinCreatorOwnerServerSid, 3, 2, kNone, false},
    {WinCreatorGroupServerSid, 3, 3, kNone, false},
    {WinNtAuthoritySid, 5, kNone, kNone, false},
    {WinDialupSid, 5, 1, kNone, false},
    {WinNetworkSid, 5, 2, kNone, false},
    {WinBatchSid, 5, 3, kNone, false},
    {WinInteractiveSid, 5, 4, kNone, false},
    {WinServiceSid, 5, 6, kNone, false},
    {WinAnonymousSid, 5, 7, kNone, false},
    {WinProxySid, 5, 8, kNone, false},
    {WinEnterpriseControllersSid, 5, 9, kNone, false},
    {WinSelfSid, 5, 10, kNone, false},
    {WinAuthenticatedUserSid, 5, 11, kNone, false},
    {WinRestrictedCodeSid, 5, 12, kNone, false},
    {WinTerminalServerSid, 5, 13, kNone, false},
    {WinRemoteLogonIdSid, 5, 14, kNone, false},
    {WinLocalSystemSid, 5, 18, kNone, false},
    {WinLocalServiceSid, 5, 19, kNone, false},
    {WinNetworkServiceSid, 5, 20, kNone, false},
    {WinBuiltinDomainSid, 5, 32, kNone, false},
    {WinBuiltinAdministratorsSid, 5, 32, 544, false},
    {WinBuiltinUsersSid, 5, 32, 545, false},
    {WinBuiltinGuestsSid, 5, 32, 546, false},
    {WinBuiltinPowerUsersSid, 5, 32, 547, false},
    {WinBuiltinAccountOperatorsSid, 5, 32, 548, false},
    {WinBuiltinSystemOperatorsSid, 5, 32, 549, false},
    {WinBuiltinPrintOperatorsSid, 5, 32, 550, false},
    {WinBuiltinBackupOperatorsSid, 5, 32, 551, false},
    {WinBuiltinReplicatorSid, 5, 32, 552, false},
    {WinBuiltinPreWindows2000CompatibleAccessSid, 5, 32, 554, false},
    {WinBuiltinRemoteDesktopUsersSid, 5, 32, 555, false},
    {WinBuiltinNetworkConfigurationOperatorsSid, 5, 32, 556, false},
    {WinAccountAdministratorSid, 5, 500, kNone, true},
    {WinAccountGuestSid, 5, 501, kNone, true},
    {WinAccountKrbtgtSid, 5, 502, kNone, true},
    {WinAccountDomainAdminsSid, 5, 512, kNone, true},
    {WinAccountDomainUsersSid, 5, 513, kNone, true},
    {WinAccountDomainGuestsSid, 5, 514, kNone, true},
    {WinAccountComputersSid, 5, 515, kNone, true},
    {WinAccountControllersSid, 5, 516, kNone, true},
    {WinAccountCertAdminsSid, 5, 517, kNone, true},
    {WinAccountSchemaAdminsSid, 5, 518, kNone, true},
    {WinAccountEnterpriseAdminsSid, 5, 519, kNone, true},
    {WinAccountPolicyAdminsSid, 5, 520, kNone, true},
    {WinAccountRasAndIasServersSid, 5, 553, kNone, true},
    {WinNTLMAuthenticationSid, 5, 64, 10, false},
    {WinDigestAuthenticationSid, 5, 64, 21, false},
    {WinSChannelAuthenticationSid, 5, 64, 14, false},
    {WinThisOrganizationSid, 5, 15, kNone, false},
    {WinOtherOrganizationSid, 5, 1000, kNone, false},
    {WinBuiltinIncomingForestTrustBuildersSid, 5, 32, 557, false},
    {WinBuiltinPerfMonitoringUsersSid, 5, 32, 558, false},
    {WinBuiltinPerfLoggingUsersSid, 5, 32, 559, false},
    {WinBuiltinAuthorizationAccessSid, 5, 32, 560, false},
    {WinBuiltinTerminalServerLicenseServersSid, 5, 32, 561, false},
    {WinBuiltinDCOMUsersSid, 5, 32, 562, false},
    {WinBuiltinIUsersSid, 5, 32, 568, false},
    {WinIUserSid, 5, 17, kNone, false},
    {WinBuiltinCryptoOperatorsSid, 5, 32, 569, false},
    {WinUntrustedLabelSid, 16, 0, kNone, false},
    {WinLowLabelSid, 16, 0x1000, kNone, false},
    {WinMediumLabelSid, 16, 0x2000, kNone, false},
    {WinHighLabelSid, 16, 0x3000, kNone, false},
    {WinSystemLabelSid, 16, 0x4000, kNone, false},
};

// A domain SID is S-1-5-21 followed by three numbers (the machine's or a domain's).
bool IsDomainSid(const void* sid)
{
    if (!ValidSid(sid))
        return false;
    auto s = static_cast<const SID*>(sid);
    DWORD first;
    std::memcpy(&first, static_cast<const BYTE*>(sid) + 8, 4);
    return s->SubAuthorityCount == 4 && s->IdentifierAuthority.Value[5] == 5 && first == SECURITY_NT_NON_UNIQUE;
}
} // namespace

std::optional<SidBytes> WellKnownSid(WELL_KNOWN_SID_TYPE type, const void* domain)
{
    for (const auto& e : kTable)
    {
        if (e.type != type)
            continue;
        if (e.domainRelative)
        {
            if (!IsDomainSid(domain))
                return std::nullopt;
            return Append(CopyOf(domain), e.sub0);
        }
        std::vector<DWORD> subs;
        if (e.sub0 != kNone)
            subs.push_back(e.sub0);
        if (e.sub1 != kNone)
            subs.push_back(e.sub1);
        return MakeSid(e.authority, subs);
    }
    return std::nullopt;
}
} // namespace winsim::security

using namespace winsim::security;
using winsim::Fail;
using winsim::Succeed;

BOOL CreateWellKnownSid(WELL_KNOWN_SID_TYPE WellKnownSidType, PSID DomainSid, PSID pSid, DWORD* cbSid)
{
    if (!cbSid)
        return Fail(ERROR_INVALID_PARAMETER);
    auto sid = WellKnownSid(WellKnownSidType, DomainSid);
    if (!sid)
        return Fail(ERROR_INVALID_PARAMETER);
    DWORD needed = static_cast<DWORD>(sid->size());
    if (*cbSid < needed)
    {
        *cbSid = needed;
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    // A size large enough with no buffer is a bad parameter, not a buffer too small.
    if (!pSid)
        return Fail(ERROR_INVALID_PARAMETER);
    std::memcpy(pSid, sid->data(), needed);
    *cbSid = needed;
    return Succeed();
}

BOOL IsWellKnownSid(PSID pSid, WELL_KNOWN_SID_TYPE WellKnownSidType)
{
    if (!ValidSid(pSid))
        return FALSE;
    for (const auto& e : kTable)
    {
        if (e.type != WellKnownSidType)
            continue;
        if (e.domainRelative)
        {
            // Any domain: compare the last sub-authority and the domain shape.
            auto s = static_cast<const SID*>(pSid);
            if (s->SubAuthorityCount != 5)
                return FALSE;
            DWORD rid;
            std::memcpy(&rid, static_cast<const BYTE*>(pSid) + 8 + 16, 4);
            SidBytes domain = CopyOf(pSid);
            domain[1] = 4;
            domain.resize(domain.size() - 4);
            return rid == e.sub0 && WellKnownSid(WellKnownSidType, domain.data()) ? TRUE : FALSE;
        }
        auto sid = WellKnownSid(WellKnownSidType, nullptr);
        return sid && SameSid(sid->data(), pSid) ? TRUE : FALSE;
    }
    return FALSE;
}

WINSIM_EXPORT("advapi32.dll", CreateWellKnownSid);
WINSIM_EXPORT("advapi32.dll", IsWellKnownSid);
