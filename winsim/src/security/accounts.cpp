#include "security/accounts.h"

#include "core/settings.h"
#include "core/text.h"
#include "winsim/unique_handle.h"

#include <winreg.h>

#include <cstring>

namespace winsim::security
{
namespace
{
thread_local int t_layerReads = 0;

constexpr DWORD kUfScript = 0x0001;
constexpr DWORD kUfNormalAccount = 0x0200;
constexpr DWORD kUfDontExpirePasswd = 0x10000;

struct BuiltinGroup
{
    const char16_t* name;
    DWORD rid;
    const char16_t* comment;
};

constexpr BuiltinGroup kBuiltinGroups[] = {
    {u"Administrators", 544, u"Administrators have complete and unrestricted access to the computer/domain"},
    {u"Users", 545, u"Users are prevented from making accidental or intentional system-wide changes"},
    {u"Guests", 546, u"Guests have the same access as members of the Users group by default"},
    {u"Power Users", 547, u"Power Users are included for backwards compatibility"},
    {u"Backup Operators", 551, u"Backup Operators can override security restrictions to back up or restore files"},
    {u"Replicator", 552, u"Supports file replication in a domain"},
    {u"Remote Desktop Users", 555, u"Members in this group are granted the right to logon remotely"},
    {u"Network Configuration Operators", 556, u"Members in this group can have some administrative privileges"},
    {u"Performance Monitor Users", 558, u"Members of this group can access performance counter data"},
    {u"Performance Log Users", 559, u"Members of this group may schedule logging of performance counters"},
    {u"Distributed COM Users", 562, u"Members are allowed to launch, activate and use Distributed COM objects"},
    {u"IIS_IUSRS", 568, u"Built-in group used by Internet Information Services"},
    {u"Cryptographic Operators", 569, u"Members are authorized to perform cryptographic operations"},
    {u"Event Log Readers", 573, u"Members of this group can read event logs from local machine"},
};

// Well-known SIDs with the names and domains accounts look-ups give them.
struct WellKnownName
{
    uint64_t authority;
    DWORD sub;
    const char16_t* name;
    const char16_t* domain;
    SID_NAME_USE use;
};

constexpr WellKnownName kWellKnownNames[] = {
    {1, 0, u"Everyone", u"", SidTypeWellKnownGroup},
    {2, 0, u"LOCAL", u"", SidTypeWellKnownGroup},
    {2, 1, u"CONSOLE LOGON", u"", SidTypeWellKnownGroup},
    {3, 0, u"CREATOR OWNER", u"", SidTypeWellKnownGroup},
    {3, 1, u"CREATOR GROUP", u"", SidTypeWellKnownGroup},
    {3, 4, u"OWNER RIGHTS", u"", SidTypeWellKnownGroup},
    {5, 4, u"INTERACTIVE", u"NT AUTHORITY", SidTypeWellKnownGroup},
    {5, 6, u"SERVICE", u"NT AUTHORITY", SidTypeWellKnownGroup},
    {5, 11, u"Authenticated Users", u"NT AUTHORITY", SidTypeWellKnownGroup},
    {5, 15, u"This Organization", u"NT AUTHORITY", SidTypeWellKnownGroup},
    {5, 18, u"SYSTEM", u"NT AUTHORITY", SidTypeWellKnownGroup},
    {5, 19, u"LOCAL SERVICE", u"NT AUTHORITY", SidTypeWellKnownGroup},
    {5, 20, u"NETWORK SERVICE", u"NT AUTHORITY", SidTypeWellKnownGroup},
};

std::u16string UserKey(std::u16string_view name)
{
    return u"Users\\" + std::u16string(name);
}

std::optional<std::u16string> Setting(std::u16string_view subkey, std::u16string_view name)
{
    SettingsScope scope;
    return settings::String(subkey, name);
}

std::vector<std::u16string> Settings(std::u16string_view subkey, std::u16string_view name)
{
    SettingsScope scope;
    return settings::MultiString(subkey, name).value_or(std::vector<std::u16string>());
}

// A group entry of a user's settings: a SID text or a group's name.
std::optional<SidBytes> GroupSid(const std::u16string& entry)
{
    if (auto sid = ParseSid(entry))
        return sid;
    if (auto group = FindGroup(entry))
        return group->sid;
    return std::nullopt;
}

UserAccount SystemAccount()
{
    UserAccount a;
    a.name = kSystemUser;
    a.sid = LocalSystemSid();
    a.system = true;
    a.admin = true;
    a.flags = kUfScript | kUfNormalAccount | kUfDontExpirePasswd;
    return a;
}

UserAccount ReadUser(const std::u16string& name, SidBytes sid)
{
    UserAccount a;
    a.name = name;
    a.sid = std::move(sid);
    SidBytes admins = AdministratorsSid();
    for (const auto& entry : Settings(UserKey(name), u"Groups"))
    {
        auto group = GroupSid(entry);
        if (!group)
            continue;
        if (SameSid(group->data(), admins.data()))
            a.admin = true;
        else
            a.groups.push_back(std::move(*group));
    }
    for (const auto& entry : Settings(UserKey(name), u"DenyOnlyGroups"))
        if (auto group = GroupSid(entry))
            a.denyOnlyGroups.push_back(std::move(*group));
    SettingsScope scope;
    a.privileges = settings::MultiString(UserKey(name), u"Privileges");
    a.enabledPrivileges = settings::MultiString(UserKey(name), u"EnabledPrivileges");
    a.fullName = settings::String(UserKey(name), u"FullName").value_or(u"");
    a.comment = settings::String(UserKey(name), u"Comment").value_or(u"");
    a.flags = settings::Dword(UserKey(name), u"Flags").value_or(kUfScript | kUfNormalAccount | kUfDontExpirePasswd);
    return a;
}
} // namespace

SettingsScope::SettingsScope()
{
    ++t_layerReads;
}

SettingsScope::~SettingsScope()
{
    --t_layerReads;
}

bool SettingsScope::Active()
{
    return t_layerReads > 0;
}

std::optional<SidBytes> StoredMachineSid()
{
    if (auto text = Setting(u"Users", u"MachineSid"))
        return ParseSid(*text);
    return std::nullopt;
}

NoAccountStore::NoAccountStore()
    : std::runtime_error("the machine has no account store (HKLM\\SOFTWARE\\WinSim\\Users \"MachineSid\"); "
                         "make the machine with 'winsim init'")
{
}

SidBytes MachineSid()
{
    if (auto sid = StoredMachineSid())
        return *sid;
    throw NoAccountStore();
}

std::u16string ComputerName()
{
    SettingsScope scope;
    winsim::UniqueKey key;
    std::u16string name = u"WINSIM";
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SYSTEM\\CurrentControlSet\\Control\\ComputerName\\ComputerName", 0,
                      KEY_QUERY_VALUE, key.Out()) == ERROR_SUCCESS)
    {
        WCHAR buffer[64] = {};
        DWORD size = sizeof buffer - sizeof(WCHAR), type = 0;
        if (RegQueryValueExW(key.Get(), u"ComputerName", nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ && buffer[0])
            name = buffer;
    }
    return name;
}

std::u16string FirstUserName()
{
    return Setting(u"Users", u"FirstUser").value_or(kDefaultUser);
}

std::optional<UserAccount> FindUser(std::u16string_view name)
{
    if (name.empty())
        return FindUser(FirstUserName());
    if (text::EqualNoCase(name, kSystemUser))
        return SystemAccount();
    for (const auto& stored : UserNames())
    {
        if (!text::EqualNoCase(stored, name))
            continue;
        if (auto text = Setting(UserKey(stored), u"Sid"))
            if (auto sid = ParseSid(*text))
                return ReadUser(stored, std::move(*sid));
    }
    return std::nullopt;
}

std::vector<std::u16string> UserNames()
{
    SettingsScope scope;
    return settings::Subkeys(u"Users");
}

std::optional<UserAccount> FindUserBySid(const void* sid)
{
    if (SameSid(sid, LocalSystemSid().data()))
        return SystemAccount();
    for (const auto& name : UserNames())
        if (auto user = FindUser(name); user && SameSid(user->sid.data(), sid))
            return user;
    return std::nullopt;
}

std::optional<GroupAccount> FindGroup(std::u16string_view name, DWORD type)
{
    if (type != 2)
    {
        for (const auto& g : kBuiltinGroups)
            if (text::EqualNoCase(name, g.name))
                return GroupAccount{g.name, MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, g.rid}), g.comment, 1};
    }
    if (type != 1 && text::EqualNoCase(name, u"None"))
        return GroupAccount{u"None", Append(MachineSid(), DOMAIN_GROUP_RID_USERS), u"Ordinary users", 2};
    SettingsScope scope;
    for (const auto& stored : settings::Subkeys(u"Groups"))
    {
        if (!text::EqualNoCase(stored, name))
            continue;
        std::u16string key = u"Groups\\" + stored;
        auto sid = ParseSid(settings::String(key, u"Sid").value_or(u""));
        DWORD kind = settings::Dword(key, u"Type").value_or(1);
        if (sid && (type == 0 || kind == type))
            return GroupAccount{stored, std::move(*sid), settings::String(key, u"Comment").value_or(u""), kind};
    }
    return std::nullopt;
}

std::optional<GroupAccount> FindGroupBySid(const void* sid)
{
    for (const auto& g : kBuiltinGroups)
        if (SameSid(MakeSid(5, {SECURITY_BUILTIN_DOMAIN_RID, g.rid}).data(), sid))
            return FindGroup(g.name, 1);
    if (SameSid(Append(MachineSid(), DOMAIN_GROUP_RID_USERS).data(), sid))
        return FindGroup(u"None", 2);
    SettingsScope scope;
    for (const auto& stored : settings::Subkeys(u"Groups"))
        if (auto group = FindGroup(stored); group && SameSid(group->sid.data(), sid))
            return group;
    return std::nullopt;
}

std::optional<SidBytes> WellKnownSidOfName(std::u16string_view name)
{
    for (const auto& w : kWellKnownNames)
        if (text::EqualNoCase(name, w.name))
            return MakeSid(w.authority, {w.sub});
    return std::nullopt;
}

bool NameOfSid(const void* sid, std::u16string& name, std::u16string& domain, SID_NAME_USE& use)
{
    for (const auto& w : kWellKnownNames)
    {
        if (SameSid(MakeSid(w.authority, {w.sub}).data(), sid))
        {
            name = w.name;
            domain = w.domain;
            use = w.use;
            return true;
        }
    }
    if (auto group = FindGroupBySid(sid))
    {
        name = group->name;
        domain = group->type == 1 && static_cast<const BYTE*>(sid)[8] == SECURITY_BUILTIN_DOMAIN_RID ? u"BUILTIN"
                                                                                                  : ComputerName();
        use = group->type == 1 ? SidTypeAlias : SidTypeGroup;
        return true;
    }
    if (auto user = FindUserBySid(sid); user && !user->system)
    {
        name = user->name;
        domain = ComputerName();
        use = SidTypeUser;
        return true;
    }
    return false;
}
} // namespace winsim::security
