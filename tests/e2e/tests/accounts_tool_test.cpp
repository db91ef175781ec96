// The machine's accounts made from several processes at once, and the options of `winsim run`.
#include "machine_fixture.h"
#include "table_rows.h"

#include <fstream>
#include <regex>
#include <set>
#include <thread>

namespace
{
class Accounts : public rxtest::MachineTest
{
protected:
    // The "Sid" values below HKLM\Software\WinSim\Users, one per user.
    std::vector<std::string> UserSids()
    {
        auto r = WinsimAsSystem({"reg", "query", "HKLM\\Software\\WinSim\\Users", "/s", "/v", "Sid"});
        std::vector<std::string> sids;
        std::regex sid("Sid\\s+REG_SZ\\s+(S-1-5-21-[0-9-]+)");
        for (std::sregex_iterator it(r.output.begin(), r.output.end(), sid), end; it != end; ++it)
            sids.push_back((*it)[1]);
        return sids;
    }
    std::string MachineSid()
    {
        auto r = WinsimAsSystem({"reg", "query", "HKLM\\Software\\WinSim\\Users", "/v", "MachineSid"});
        std::smatch m;
        std::regex sid("MachineSid\\s+REG_SZ\\s+(S-1-5-21-[0-9-]+)");
        return std::regex_search(r.output, m, sid) ? m[1].str() : std::string();
    }
};

TEST_F(Accounts, UsersAddedAtOnceGetSidsOfTheirOwn)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    constexpr int kUsers = 30;
    std::vector<std::thread> adders;
    std::vector<int> status(kUsers, -1);
    for (int i = 0; i < kUsers; ++i)
        adders.emplace_back([&, i] { status[i] = Winsim({"user", "add", "u" + std::to_string(i)}).status; });
    for (auto& t : adders)
        t.join();
    for (int i = 0; i < kUsers; ++i)
        EXPECT_EQ(status[i], 0) << "u" << i;
    auto sids = UserSids();
    EXPECT_EQ(sids.size(), static_cast<size_t>(kUsers + 1));
    EXPECT_EQ(std::set<std::string>(sids.begin(), sids.end()).size(), sids.size());
}

TEST_F(Accounts, InitRunTwiceAtOnceMakesOneMachine)
{
    for (int round = 0; round < 8; ++round)
    {
        SCOPED_TRACE(round);
        std::filesystem::remove_all(m_prefix);
        std::filesystem::create_directories(m_prefix);
        int first = -1, second = -1;
        std::thread a([&] { first = Winsim({"init"}).status; });
        std::thread b([&] { second = Winsim({"init"}).status; });
        a.join();
        b.join();
        EXPECT_EQ(first, 0);
        EXPECT_EQ(second, 0);
        auto sids = UserSids();
        ASSERT_EQ(sids.size(), 1u);
        std::string machine = MachineSid();
        ASSERT_FALSE(machine.empty());
        EXPECT_EQ(sids[0].rfind(machine + "-", 0), 0u) << sids[0] << " is not of " << machine;
    }
}

TEST_F(Accounts, RunRefusesUnknownUsersAndSessions)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    struct Case
    {
        std::vector<std::string> options;
        const char* says;
    };
    const Case cases[] = {
        {{"--user", "nosuchuser"}, "no user"},
        {{"--session", "4294967296"}, "--session"},
        {{"--session", "-1"}, "--session"},
        {{"--session", "99"}, "no session 99"},
        {{"--session", ""}, "--session"},
        {{"--session", "1x"}, "--session"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.options[0] + " " + c.options[1]);
        std::vector<std::string> args = {"run"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back("C:\\Windows\\System32\\none.exe");
        auto r = Winsim(args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
    // Nothing was made for the user who is not there.
    auto r = Winsim({"reg", "query", "HKU"});
    EXPECT_EQ(r.output.find("nosuchuser"), std::string::npos);
}

// A word that begins with "--" where a command expects a name is a misplaced option, not a
// name: a usage error (status 2) that makes nothing, in every command that takes a name.
TEST_F(Accounts, AnOptionIsNoName)
{
    auto first = Winsim({"init", "--user", "--no-admin"});
    EXPECT_EQ(first.status, 2) << first.output;
    EXPECT_TRUE(std::filesystem::is_empty(m_prefix)) << "no machine begun";
    ASSERT_EQ(Winsim({"init"}).status, 0);
    const std::vector<std::string> cases[] = {
        {"user", "add", "--admin"},
        {"user", "add", "carol", "--group", "--admin"},
        {"hold", "mutex", "--session", "2"},
        {"run", "--user", "--session", "2", "C:\\Windows\\System32\\none.exe"},
        {"init", "--user", "--no-admin"},
        {"init", "--os", "--user", "Bob"},
        {"init", "--user=--admin"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        auto r = Winsim(c);
        EXPECT_EQ(r.status, 2) << r.output;
        EXPECT_NE(r.output.find("is an option, not a name\nusage: winsim " + c[0]), std::string::npos) << r.output;
    }
    EXPECT_EQ(UserSids().size(), 1u) << "no user was added";
}

// `winsim user add` refuses what `net user` and `net localgroup` refuse, and adds nothing.
TEST_F(Accounts, UserAddRefusesUnknownGroupsAndDeviceNames)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    struct Case
    {
        std::vector<std::string> args;
        const char* says;
    };
    const Case cases[] = {
        {{"carol", "--group", "NoSuchGroup"}, "the specified local group does not exist"},
        {{"CON"}, "not a valid user name"},
        {{"lpt1"}, "not a valid user name"},
        {{"Nul.txt"}, "not a valid user name"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args[0]);
        std::vector<std::string> args = {"user", "add"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        auto r = Winsim(args);
        EXPECT_NE(r.status, 0);
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
    EXPECT_EQ(UserSids().size(), 1u) << "no user was added";
    EXPECT_NE(WinsimAsSystem({"reg", "query", "HKLM\\Software\\WinSim\\Groups\\NoSuchGroup"}).status, 0);
    auto added = Winsim({"user", "add", "carol", "--group", "Backup Operators"});
    EXPECT_EQ(added.status, 0) << "a group the machine has is taken: " << added.output;
}

// The account store is the system's, as the account database is on Windows: an
// administrator can neither read it nor change or delete any of it, or the settings above it;
// every account stays as it was, and the tool's account commands (which act as the system)
// still add to it.
TEST_F(Accounts, AnAdministratorCanNeitherReadNorChangeTheAccountStore)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    ASSERT_EQ(Winsim({"user", "add", "alice"}).status, 0);
    ASSERT_EQ(UserSids().size(), 2u);
    // Every setting of the machine, as the system reads them.
    auto settings = [this] { return WinsimAsSystem({"reg", "query", "HKLM\\SOFTWARE\\WinSim", "/s"}).output; };
    const std::string before = settings();
    ASSERT_NE(before.find("MachineSid"), std::string::npos) << before;
    auto file = m_prefix / "wipe.reg";
    std::ofstream(file) << "Windows Registry Editor Version 5.00\r\n\r\n[-HKEY_LOCAL_MACHINE\\SOFTWARE\\WinSim]\r\n";
    const std::vector<std::vector<std::string>> attempts = {
        {"reg", "delete", "HKLM\\SOFTWARE\\WinSim", "/f"},
        {"reg", "delete", "HKLM\\SOFTWARE\\WinSim\\Users", "/f"},
        {"reg", "delete", "HKLM\\SOFTWARE\\WinSim\\Users\\alice", "/f"},
        {"reg", "import", file.string()},
        {"reg", "delete", "HKLM\\SOFTWARE\\WinSim\\Users", "/v", "MachineSid", "/f"},
        {"reg", "add", "HKLM\\SOFTWARE\\WinSim\\Users", "/v", "MachineSid", "/d", "S-1-5-21-1-2-3", "/f"},
        {"reg", "add", "HKLM\\SOFTWARE\\WinSim\\Users\\alice", "/v", "Groups", "/t", "REG_MULTI_SZ", "/d",
         "Administrators", "/f"},
        {"reg", "add", "HKLM\\SOFTWARE\\WinSim\\Groups\\Mine", "/v", "Sid", "/d", "S-1-5-32-544", "/f"},
        {"reg", "query", "HKLM\\SOFTWARE\\WinSim\\Users", "/s"},
    };
    for (const auto& attempt : attempts)
    {
        std::string line;
        for (const auto& a : attempt)
            line += a + " ";
        SCOPED_TRACE(line);
        auto r = Winsim(attempt);
        EXPECT_NE(r.status, 0) << r.output;
        EXPECT_EQ(r.output.find("S-1-5-21"), std::string::npos) << "nothing of the store is shown: " << r.output;
        EXPECT_EQ(settings(), before);
    }
    auto bob = Winsim({"user", "add", "bob"});
    EXPECT_EQ(bob.status, 0) << bob.output;
    EXPECT_EQ(UserSids().size(), 3u);
}

// A machine never made by `winsim init` has no accounts: a program run on it, and the tool's
// commands, say so and end, rather than act as a user with an invented SID.
TEST_F(Accounts, AMachineWithoutAnAccountStoreHasNoUserToActAs)
{
    auto probe = Run("kernel_probe", {"create-mutex", "Global\\NoAccounts"});
    EXPECT_EQ(probe.status, 1);
    EXPECT_NE(probe.output.find("the machine has no account store"), std::string::npos) << probe.output;
    EXPECT_NE(probe.output.find("make the machine with 'winsim init'"), std::string::npos) << probe.output;
    ASSERT_TRUE(std::filesystem::exists(m_prefix / "machine.db")) << "the program made the machine's database";
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"user", "add", "carol"}, {"reg", "add", "HKLM\\SOFTWARE\\Made", "/f"}})
    {
        auto r = Winsim(args);
        EXPECT_NE(r.status, 0) << args[0];
        EXPECT_NE(r.output.find("no account store"), std::string::npos) << r.output;
    }
    EXPECT_TRUE(MachineSid().empty());
    ASSERT_EQ(Winsim({"init"}).status, 0);
    EXPECT_FALSE(MachineSid().empty());
    EXPECT_EQ(Winsim({"user", "add", "carol"}).status, 0);
}
} // namespace

namespace
{
// `winsim run --user` opens the image under the token of the user it runs as: an image only
// administrators may read does not run as a standard user, as his own CreateProcessW of it
// fails, and runs as an administrator.
TEST_F(Accounts, RunChecksTheImageUnderTheTargetUsersToken)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    ASSERT_EQ(Winsim({"user", "add", "bob"}).status, 0);
    CopyProgram("kernel_probe", "adminonly/x.exe");
    ASSERT_EQ(Winsim({"acl", "C:\\adminonly\\x.exe", "/setsddl", "D:P(A;;FA;;;BA)(A;;FA;;;SY)"}).status, 0);
    auto bob = Winsim({"run", "--user", "bob", "C:\\adminonly\\x.exe", "exit", "0"});
    EXPECT_NE(bob.status, 0);
    EXPECT_NE(bob.output.find("Access is denied"), std::string::npos) << bob.output;
    auto administrator = Winsim({"run", "C:\\adminonly\\x.exe", "exit", "0"});
    EXPECT_EQ(administrator.status, 0) << administrator.output;
}
} // namespace
