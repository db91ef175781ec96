#include "security/privileges.h"

#include "core/text.h"

namespace winsim::security
{
namespace
{
// Index + 2 is the privilege's value, as Windows numbers them.
constexpr const char16_t* kNames[] = {
    u"SeCreateTokenPrivilege",
    u"SeAssignPrimaryTokenPrivilege",
    u"SeLockMemoryPrivilege",
    u"SeIncreaseQuotaPrivilege",
    u"SeMachineAccountPrivilege",
    u"SeTcbPrivilege",
    u"SeSecurityPrivilege",
    u"SeTakeOwnershipPrivilege",
    u"SeLoadDriverPrivilege",
    u"SeSystemProfilePrivilege",
    u"SeSystemtimePrivilege",
    u"SeProfileSingleProcessPrivilege",
    u"SeIncreaseBasePriorityPrivilege",
    u"SeCreatePagefilePrivilege",
    u"SeCreatePermanentPrivilege",
    u"SeBackupPrivilege",
    u"SeRestorePrivilege",
    u"SeShutdownPrivilege",
    u"SeDebugPrivilege",
    u"SeAuditPrivilege",
    u"SeSystemEnvironmentPrivilege",
    u"SeChangeNotifyPrivilege",
    u"SeRemoteShutdownPrivilege",
    u"SeUndockPrivilege",
    u"SeSyncAgentPrivilege",
    u"SeEnableDelegationPrivilege",
    u"SeManageVolumePrivilege",
    u"SeImpersonatePrivilege",
    u"SeCreateGlobalPrivilege",
    u"SeTrustedCredManAccessPrivilege",
    u"SeRelabelPrivilege",
    u"SeIncreaseWorkingSetPrivilege",
    u"SeTimeZonePrivilege",
    u"SeCreateSymbolicLinkPrivilege",
    u"SeDelegateSessionUserImpersonatePrivilege",
};
constexpr LONG kFirst = 2;
} // namespace

std::optional<LUID> PrivilegeValue(std::u16string_view name)
{
    for (size_t i = 0; i < std::size(kNames); ++i)
        if (text::EqualNoCase(name, kNames[i]))
            return LUID{static_cast<DWORD>(kFirst + static_cast<LONG>(i)), 0};
    return std::nullopt;
}

const char16_t* PrivilegeName(const LUID& value)
{
    if (value.HighPart != 0 || value.LowPart < kFirst || value.LowPart >= kFirst + std::size(kNames))
        return nullptr;
    return kNames[value.LowPart - kFirst];
}
} // namespace winsim::security
