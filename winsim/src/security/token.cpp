#include "security/token.h"

#include "core/machine.h"
#include "core/process_context.h"
#include "core/startup.h"
#include "security/accounts.h"
#include "security/acl.h"
#include "security/privileges.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <optional>

namespace winsim::security
{
namespace
{
constexpr DWORD kGroupOn = SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
constexpr DWORD kLabel = SE_GROUP_INTEGRITY | SE_GROUP_INTEGRITY_ENABLED;

// Privileges of each kind of account; those marked true are enabled at logon.
struct Held
{
    const char16_t* name;
    bool enabled;
};

constexpr Held kUserPrivileges[] = {
    {u"SeShutdownPrivilege", false},          {u"SeChangeNotifyPrivilege", true},
    {u"SeUndockPrivilege", false},            {u"SeIncreaseWorkingSetPrivilege", false},
    {u"SeTimeZonePrivilege", false},
};

constexpr Held kAdminPrivileges[] = {
    {u"SeIncreaseQuotaPrivilege", false},       {u"SeSecurityPrivilege", false},
    {u"SeTakeOwnershipPrivilege", false},       {u"SeLoadDriverPrivilege", false},
    {u"SeSystemProfilePrivilege", false},       {u"SeSystemtimePrivilege", false},
    {u"SeProfileSingleProcessPrivilege", false}, {u"SeIncreaseBasePriorityPrivilege", false},
    {u"SeCreatePagefilePrivilege", false},      {u"SeBackupPrivilege", false},
    {u"SeRestorePrivilege", false},             {u"SeShutdownPrivilege", false},
    {u"SeDebugPrivilege", false},               {u"SeSystemEnvironmentPrivilege", false},
    {u"SeChangeNotifyPrivilege", true},         {u"SeRemoteShutdownPrivilege", false},
    {u"SeUndockPrivilege", false},              {u"SeManageVolumePrivilege", false},
    {u"SeImpersonatePrivilege", true},          {u"SeCreateGlobalPrivilege", true},
    {u"SeIncreaseWorkingSetPrivilege", false},  {u"SeTimeZonePrivilege", false},
    {u"SeCreateSymbolicLinkPrivilege", false},
};

constexpr Held kSystemPrivileges[] = {
    {u"SeCreateTokenPrivilege", false},          {u"SeAssignPrimaryTokenPrivilege", false},
    {u"SeLockMemoryPrivilege", true},            {u"SeIncreaseQuotaPrivilege", false},
    {u"SeTcbPrivilege", true},                   {u"SeSecurityPrivilege", false},
    {u"SeTakeOwnershipPrivilege", false},        {u"SeLoadDriverPrivilege", false},
    {u"SeSystemProfilePrivilege", true},         {u"SeSystemtimePrivilege", false},
    {u"SeProfileSingleProcessPrivilege", true},  {u"SeIncreaseBasePriorityPrivilege", true},
    {u"SeCreatePagefilePrivilege", true},        {u"SeCreatePermanentPrivilege", true},
    {u"SeBackupPrivilege", false},               {u"SeRestorePrivilege", false},
    {u"SeShutdownPrivilege", false},             {u"SeDebugPrivilege", true},
    {u"SeAuditPrivilege", true},                 {u"SeSystemEnvironmentPrivilege", false},
    {u"SeChangeNotifyPrivilege", true},          {u"SeUndockPrivilege", false},
    {u"SeManageVolumePrivilege", false},         {u"SeImpersonatePrivilege", true},
    {u"SeCreateGlobalPrivilege", true},          {u"SeIncreaseWorkingSetPrivilege", true},
    {u"SeTimeZonePrivilege", true},              {u"SeCreateSymbolicLinkPrivilege", true},
};

std::atomic<DWORD> g_nextTokenId{0x10000};

LUID NewLuid()
{
    return LUID{g_nextTokenId.fetch_add(1), 0};
}

template <size_t N> std::vector<TokenPrivilege> PrivilegesOf(const Held (&table)[N])
{
    std::vector<TokenPrivilege> out;
    for (const auto& h : table)
        if (auto luid = PrivilegeValue(h.name))
            out.push_back({*luid, h.enabled ? SE_PRIVILEGE_ENABLED_BY_DEFAULT | SE_PRIVILEGE_ENABLED : 0u});
    return out;
}

std::vector<TokenPrivilege> PrivilegesOf(const UserAccount& account)
{
    std::vector<TokenPrivilege> out = account.system ? PrivilegesOf(kSystemPrivileges)
                                      : account.admin ? PrivilegesOf(kAdminPrivileges)
                                                      : PrivilegesOf(kUserPrivileges);
    if (account.privileges)
    {
        out.clear();
        for (const auto& name : *account.privileges)
            if (auto luid = PrivilegeValue(name))
                out.push_back({*luid, 0});
        if (!account.enabledPrivileges)
            for (auto& p : out)
                if (p.luid.LowPart == PrivilegeValue(u"SeChangeNotifyPrivilege")->LowPart)
                    p.attributes = SE_PRIVILEGE_ENABLED_BY_DEFAULT | SE_PRIVILEGE_ENABLED;
    }
    if (account.enabledPrivileges)
    {
        for (auto& p : out)
            p.attributes = 0;
        for (const auto& name : *account.enabledPrivileges)
            if (auto luid = PrivilegeValue(name))
                for (auto& p : out)
                    if (p.luid.LowPart == luid->LowPart)
                        p.attributes = SE_PRIVILEGE_ENABLED_BY_DEFAULT | SE_PRIVILEGE_ENABLED;
    }
    return out;
}

std::vector<BYTE> DefaultDaclFor(const SidBytes& user, bool admin)
{
    std::vector<Ace> aces;
    aces.push_back({ACCESS_ALLOWED_ACE_TYPE, 0, GENERIC_ALL, user, {}, {}});
    aces.push_back({ACCESS_ALLOWED_ACE_TYPE, 0, GENERIC_ALL, LocalSystemSid(), {}, {}});
    if (admin)
        aces.push_back({ACCESS_ALLOWED_ACE_TYPE, 0, GENERIC_ALL, AdministratorsSid(), {}, {}});
    return EncodeAcl(aces);
}

void Fill(Token& token, const UserAccount& account, DWORD sessionId)
{
    token.userName = account.name;
    token.user = account.sid;
    token.sessionId = sessionId;
    token.id = NewLuid();
    token.elevated = account.admin;
    auto add = [&token](SidBytes sid, DWORD attributes) {
        for (const auto& g : token.groups)
            if (SameSid(g.sid.data(), sid.data()))
                return;
        token.groups.push_back({std::move(sid), attributes});
    };
    SidBytes admins = AdministratorsSid();
    bool adminDenyOnly = false;
    for (const auto& g : account.denyOnlyGroups)
        adminDenyOnly = adminDenyOnly || SameSid(g.data(), admins.data());
    if (account.system)
    {
        add(admins, SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED | SE_GROUP_OWNER);
        add(WorldSid(), kGroupOn);
        add(MakeSid(5, {SECURITY_AUTHENTICATED_USER_RID}), kGroupOn);
        add(MakeSid(16, {SECURITY_MANDATORY_SYSTEM_RID}), kLabel);
        token.owner = admins;
        token.primaryGroup = LocalSystemSid();
    }
    else
    {
        // The machine's "None" group: one of the token's groups and its primary group.
        const SidBytes domainUsers = Append(MachineSid(), DOMAIN_GROUP_RID_USERS);
        add(domainUsers, kGroupOn);
        add(WorldSid(), kGroupOn);
        add(MakeSid(2, {SECURITY_LOCAL_RID}), kGroupOn);
        if (sessionId != 0)
        {
            add(MakeSid(2, {SECURITY_LOCAL_LOGON_RID}), kGroupOn);
            add(MakeSid(5, {SECURITY_INTERACTIVE_RID}), kGroupOn);
        }
        else
        {
            add(MakeSid(5, {SECURITY_SERVICE_RID}), kGroupOn);
        }
        add(MakeSid(5, {SECURITY_AUTHENTICATED_USER_RID}), kGroupOn);
        add(MakeSid(5, {SECURITY_THIS_ORGANIZATION_RID}), kGroupOn);
        if (account.admin && !adminDenyOnly)
            add(admins, kGroupOn | SE_GROUP_OWNER);
        add(UsersSid(), kGroupOn);
        for (const auto& g : account.groups)
            add(g, kGroupOn);
        add(MakeSid(5, {SECURITY_LOGON_IDS_RID, 0, token.id.LowPart}), kGroupOn | SE_GROUP_LOGON_ID);
        add(MakeSid(16, {account.admin && !adminDenyOnly ? SECURITY_MANDATORY_HIGH_RID : SECURITY_MANDATORY_MEDIUM_RID}),
            kLabel);
        token.owner = account.admin && !adminDenyOnly ? admins : account.sid;
        token.primaryGroup = domainUsers;
    }
    // Deny-only groups replace an enabled entry of the same group.
    for (const auto& d : account.denyOnlyGroups)
    {
        bool found = false;
        for (auto& g : token.groups)
            if (SameSid(g.sid.data(), d.data()))
                g.attributes = SE_GROUP_USE_FOR_DENY_ONLY, found = true;
        if (!found)
            token.groups.push_back({d, SE_GROUP_USE_FOR_DENY_ONLY});
    }
    token.elevated = account.admin && !adminDenyOnly;
    token.defaultDacl = DefaultDaclFor(account.sid, token.elevated);
    token.SetPrivileges(PrivilegesOf(account));
}

UserAccount UnknownUser(const std::u16string& name)
{
    // A user the settings do not describe: a standard user with a RID of its own.
    DWORD hash = 2166136261u;
    for (char16_t c : name)
        hash = (hash ^ static_cast<DWORD>(c >= u'a' && c <= u'z' ? c - 32 : c)) * 16777619u;
    UserAccount a;
    a.name = name;
    a.sid = Append(MachineSid(), 5000 + hash % 100000);
    return a;
}

std::mutex g_processLock;
// Built once and kept for the process's life: a token holds only memory, so its end has
// nothing to flush, and a pointer leaves no destructor for every program's exit to run.
const std::shared_ptr<Token>* g_processToken = nullptr;
thread_local std::shared_ptr<Token> t_threadToken;
ProcessDirectory g_directory;
} // namespace

std::shared_ptr<Token> Token::Duplicate(TOKEN_TYPE newType, SECURITY_IMPERSONATION_LEVEL newLevel) const
{
    auto copy = std::make_shared<Token>();
    copy->userName = userName;
    copy->user = user;
    copy->groups = groups;
    copy->owner = owner;
    copy->primaryGroup = primaryGroup;
    copy->defaultDacl = defaultDacl;
    copy->type = newType;
    copy->level = newType == TokenImpersonation ? newLevel : SecurityAnonymous;
    copy->sessionId = sessionId;
    copy->id = NewLuid();
    copy->elevated = elevated;
    copy->SetPrivileges(Privileges());
    return copy;
}

bool Token::Matches(const void* sid, bool forDeny) const
{
    if (SameSid(user.data(), sid))
        return true;
    for (const auto& g : groups)
    {
        bool counts = (g.attributes & SE_GROUP_ENABLED) || (forDeny && (g.attributes & SE_GROUP_USE_FOR_DENY_ONLY));
        if (counts && !(g.attributes & SE_GROUP_INTEGRITY) && SameSid(g.sid.data(), sid))
            return true;
    }
    return false;
}

bool Token::PrivilegeEnabled(const char16_t* name) const
{
    auto luid = PrivilegeValue(name);
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& p : m_privileges)
        if (luid && p.luid.LowPart == luid->LowPart && (p.attributes & SE_PRIVILEGE_ENABLED))
            return true;
    return false;
}

std::vector<TokenPrivilege> Token::Privileges() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_privileges;
}

void Token::SetPrivileges(std::vector<TokenPrivilege> privileges)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_privileges = std::move(privileges);
}

bool Token::EditPrivileges(const std::function<bool(std::vector<TokenPrivilege>&)>& edit)
{
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<TokenPrivilege> copy = m_privileges;
    if (!edit(copy))
        return false;
    m_privileges = std::move(copy);
    return true;
}

std::shared_ptr<Token> BuildToken(const std::u16string& userName, DWORD sessionId)
{
    // The user's settings are many small reads: in one read transaction they take one lock of
    // the machine's database instead of one each. Without it they still read the same.
    std::optional<machine::ReadTransaction> together;
    try
    {
        together.emplace();
    }
    catch (const machine::DbError&)
    {
    }
    auto account = FindUser(userName);
    auto token = std::make_shared<Token>();
    Fill(*token, account ? *account : UnknownUser(userName), sessionId);
    return token;
}

std::shared_ptr<Token> ProcessToken()
{
    std::lock_guard<std::mutex> guard(g_processLock);
    if (!g_processToken)
    {
        const auto& self = process::Current();
        try
        {
            g_processToken = new std::shared_ptr<Token>(BuildToken(self.userName, static_cast<DWORD>(self.sessionId)));
        }
        catch (const NoAccountStore& e)
        {
            std::fprintf(stderr, "winsim: %s; process %d of the machine ends\n", e.what(), static_cast<int>(getpid()));
            _exit(1);
        }
    }
    return *g_processToken;
}

bool ProcessTokenBuilt()
{
    std::lock_guard<std::mutex> guard(g_processLock);
    return g_processToken != nullptr;
}

std::shared_ptr<Token> ThreadToken()
{
    return t_threadToken;
}

void SetImpersonation(std::shared_ptr<Token> token)
{
    t_threadToken = std::move(token);
}

std::shared_ptr<Token> EffectiveToken()
{
    if (t_threadToken)
        return t_threadToken;
    return ProcessToken();
}

SystemScope::SystemScope() : m_previous(t_threadToken)
{
    t_threadToken = BuildToken(kSystemUser, 0)->Duplicate(TokenImpersonation, SecurityImpersonation);
}

SystemScope::~SystemScope()
{
    t_threadToken = std::move(m_previous);
}

std::u16string CurrentUserSidString()
{
    return FormatSid(ProcessToken()->user.data());
}

WINSIM_AT_START void SetProcessDirectory(const ProcessDirectory& directory)
{
    g_directory = directory;
}

const ProcessDirectory& GetProcessDirectory()
{
    return g_directory;
}
} // namespace winsim::security
