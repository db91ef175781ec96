// The machine's accounts: its users and groups, from the user settings under
// HKLM\Software\WinSim, and the built-in ones every machine has.
//
//   Users                  "FirstUser" REG_SZ (the user a process without one runs as),
//                          "MachineSid" REG_SZ (the machine's domain, S-1-5-21-a-b-c)
//   Users\<name>           "Sid" REG_SZ; "Groups" REG_MULTI_SZ (names or SIDs, enabled);
//                          "DenyOnlyGroups" REG_MULTI_SZ; "Privileges" REG_MULTI_SZ (held;
//                          without it, those of the user's kind); "EnabledPrivileges"
//                          REG_MULTI_SZ (enabled at logon); "FullName", "Comment" REG_SZ;
//                          "Flags" REG_DWORD (UF_* bits)
//   Groups\<name>          "Sid" REG_SZ, "Comment" REG_SZ, "Type" REG_DWORD (1 local, 2 global)
//
// `winsim init` makes the store; a machine without one has no users and no domain SID, and
// whatever needs them fails with NoAccountStore. "SYSTEM" is LocalSystem, the account services
// run as, on every machine.
#pragma once

#include <winnt.h>

#include "core/internal_export.h"
#include "security/sid.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace winsim::security
{
struct UserAccount
{
    std::u16string name;
    SidBytes sid;
    bool system = false;                  // LocalSystem
    bool admin = false;                   // an enabled member of Administrators
    std::vector<SidBytes> groups;         // besides the groups every logon has
    std::vector<SidBytes> denyOnlyGroups; // present in the token for deny entries only
    std::optional<std::vector<std::u16string>> privileges;        // held
    std::optional<std::vector<std::u16string>> enabledPrivileges; // enabled at logon
    std::u16string fullName;
    std::u16string comment;
    DWORD flags = 0;
};

struct GroupAccount
{
    std::u16string name;
    SidBytes sid;
    std::u16string comment;
    DWORD type = 1; // 1 a local group, 2 a global group
};

constexpr char16_t kSystemUser[] = u"SYSTEM";
// The first user `winsim init` makes unless told another name.
constexpr char16_t kDefaultUser[] = u"User";

// The name a process without a user runs as.
std::u16string FirstUserName();
// The account of a user name (any case; empty: the first user); nullopt when the machine has
// no such user.
WINSIM_INTERNAL std::optional<UserAccount> FindUser(std::u16string_view name);
std::optional<UserAccount> FindUserBySid(const void* sid);
std::vector<std::u16string> UserNames();
// A group by name (any case) or SID; type 0 finds either kind.
std::optional<GroupAccount> FindGroup(std::u16string_view name, DWORD type = 0);
std::optional<GroupAccount> FindGroupBySid(const void* sid);
// The failure of what needs the machine's accounts on a machine without an account store.
struct NoAccountStore : std::runtime_error
{
    NoAccountStore();
};

// The machine's domain SID, S-1-5-21-a-b-c, from its account store: StoredMachineSid gives
// nullopt for a machine without one, MachineSid throws NoAccountStore.
std::optional<SidBytes> StoredMachineSid();
WINSIM_INTERNAL SidBytes MachineSid();
WINSIM_INTERNAL std::u16string ComputerName();
// The name and domain of any SID the machine knows (accounts and well-known SIDs).
bool NameOfSid(const void* sid, std::u16string& name, std::u16string& domain, SID_NAME_USE& use);
// The SID of a well-known name NameOfSid gives ("Everyone", "SYSTEM", ...; any case).
std::optional<SidBytes> WellKnownSidOfName(std::u16string_view name);

// While alive on a thread, the layer's own reads and writes of the machine's settings pass
// every access check: building a token reads the user settings through the registry, whose
// checks need the token.
class SettingsScope
{
public:
    SettingsScope();
    ~SettingsScope();
    SettingsScope(const SettingsScope&) = delete;
    SettingsScope& operator=(const SettingsScope&) = delete;
    static bool Active();
};
} // namespace winsim::security
