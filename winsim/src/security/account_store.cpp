#include "security/account_store.h"

#include "core/machine.h"
#include "core/paths.h"
#include "core/settings.h"
#include "core/text.h"
#include "security/accounts.h"
#include "security/settings_writer.h"
#include "security/token.h"

#include <fstream>
#include <stdexcept>

namespace winsim::security
{
namespace
{
constexpr DWORD kFirstRid = 1000;

std::u16string RandomMachineSid()
{
    DWORD parts[3] = {};
    std::ifstream random("/dev/urandom", std::ios::binary);
    random.read(reinterpret_cast<char*>(parts), sizeof parts);
    if (!random)
        throw std::runtime_error("cannot read random bytes for the machine's SID");
    return FormatSid(MakeSid(5, {SECURITY_NT_NON_UNIQUE, parts[0], parts[1], parts[2]}).data());
}

// The next free relative id of the machine's domain, taken.
DWORD TakeRid()
{
    DWORD rid;
    {
        SettingsScope scope;
        rid = settings::Dword(u"Users", u"NextRid").value_or(kFirstRid + 1);
    }
    SettingsWriter(u"Users").Dword(u"NextRid", rid + 1);
    return rid;
}

void WriteUser(const std::u16string& name, DWORD rid, bool admin, const std::vector<std::u16string>& groups)
{
    std::vector<std::u16string> memberOf = {u"Users"};
    if (admin)
        memberOf.insert(memberOf.begin(), u"Administrators");
    for (const auto& g : groups)
        if (!text::EqualNoCase(g, u"Users") && !text::EqualNoCase(g, u"Administrators"))
            memberOf.push_back(g);
    SettingsWriter user(u"Users\\" + name);
    user.String(u"Sid", FormatSid(Append(MachineSid(), rid).data()));
    user.Strings(u"Groups", memberOf);
    user.String(u"FullName", u"");
    user.String(u"Comment", u"");
}
// Refuses a first user that is not the machine's own (`existing`, by name and kind): an init
// of a made machine applies what it is given or nothing.
void KeepFirstUser(const std::u16string& existing, const std::optional<std::u16string>& firstUser,
                   std::optional<bool> admin)
{
    const auto account = FindUser(existing);
    const bool isAdmin = account && account->admin;
    std::string refused;
    if (firstUser && !text::EqualNoCase(*firstUser, existing))
        refused += " --user " + text::ToUtf8(*firstUser);
    if (admin && *admin != isAdmin)
        refused += *admin ? " --admin" : " --no-admin";
    if (refused.empty())
        return;
    throw std::runtime_error("init: the machine has its first user already, " + text::ToUtf8(existing) +
                             (isAdmin ? " (an administrator)" : " (not an administrator)") + ", and keeps it:" +
                             refused + " not applied, nothing changed; add another account with 'winsim user add'");
}
} // namespace

bool IsValidAccountName(const std::u16string& name)
{
    if (name.empty() || name.size() > 20)
        return false;
    bool onlyDotsAndSpaces = true;
    for (char16_t c : name)
    {
        if (c < 0x20 || std::u16string_view(u"\"/\\[]:;|=,+*?<>@").find(c) != std::u16string_view::npos)
            return false;
        onlyDotsAndSpaces = onlyDotsAndSpaces && (c == u'.' || c == u' ');
    }
    // A device's name would make the user's profile folder a device.
    return !onlyDotsAndSpaces && paths::DeviceOf(name) == paths::Device::None;
}

void InitializeAccounts(const std::optional<std::u16string>& firstUser, std::optional<bool> admin)
{
    const std::u16string name = firstUser.value_or(kDefaultUser);
    if (!IsValidAccountName(name) || text::EqualNoCase(name, kSystemUser))
        throw std::runtime_error("init: '" + text::ToUtf8(name) + "' is not a valid user name");
    // The store is the system's: SYSTEM makes it. One transaction from the look to the last
    // write: of two machines made at once, one makes the accounts and the other finds them.
    SystemScope system;
    machine::Transaction transaction;
    std::optional<std::u16string> existing;
    {
        SettingsScope scope;
        existing = settings::String(u"Users", u"FirstUser");
    }
    if (existing)
    {
        KeepFirstUser(*existing, firstUser, admin);
        return; // the machine has its accounts already
    }
    {
        SettingsWriter users(u"Users");
        users.ProtectAsAccountStore();
        SettingsWriter(u"Groups").ProtectAsAccountStore();
        users.String(u"MachineSid", RandomMachineSid());
        users.Dword(u"NextRid", kFirstRid + 1);
        WriteUser(name, kFirstRid, admin.value_or(true), {});
        users.String(u"FirstUser", name);
    }
    transaction.Commit();
}

void AddUser(const std::u16string& name, bool admin, const std::vector<std::u16string>& groups)
{
    if (!IsValidAccountName(name) || text::EqualNoCase(name, kSystemUser))
        throw std::runtime_error("user add: '" + text::ToUtf8(name) + "' is not a valid user name");
    // The checks, the relative ids taken and the account written are one transaction, so that
    // users added at once neither share an id nor a name.
    SystemScope system;
    machine::Transaction transaction;
    if (!StoredMachineSid())
        throw std::runtime_error("user add: the machine has no account store (HKLM\\Software\\WinSim\\Users "
                                 "\"MachineSid\"); make one with 'winsim init'");
    for (const auto& existing : UserNames())
        if (text::EqualNoCase(existing, name) && FindUser(existing))
            throw std::runtime_error("user add: the user '" + text::ToUtf8(existing) + "' already exists");
    if (FindGroup(name))
        throw std::runtime_error("user add: '" + text::ToUtf8(name) + "' is the name of a group");
    for (const auto& g : groups)
        if (!FindGroup(g))
            throw std::runtime_error("user add: the specified local group does not exist: '" + text::ToUtf8(g) + "'");
    WriteUser(name, TakeRid(), admin, groups);
    transaction.Commit();
}
} // namespace winsim::security
