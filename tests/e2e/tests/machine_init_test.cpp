#include "machine_fixture.h"
#include "table_rows.h"

#include <cstdio>

namespace
{
using rxtest::MachineTest;

TEST_F(MachineTest, InitCreatesTheMachineFolder)
{
    auto r = Winsim({"init"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(std::filesystem::is_directory(m_prefix / "drive_c"));
    EXPECT_TRUE(std::filesystem::exists(m_prefix / "machine.db"));
}

TEST_F(MachineTest, UnknownCommandsAndOptionsAreRefused)
{
    EXPECT_NE(Winsim({"no-such-command"}).status, 0);
    auto r = Winsim({"init", "--no-such-option"});
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("unknown option"), std::string::npos) << r.output;
}

// An init of a made machine applies every option it is given, or none: the machine keeps its
// first user, so a first user of another name or kind is refused before anything changes (the
// version of --os included), and options that agree with the machine are applied.
TEST_F(MachineTest, InitOfAMadeMachineAppliesEveryOptionOrRefusesFirst)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    auto build = [&] {
        auto r = Winsim({"reg", "query", "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", "/v",
                         "CurrentBuildNumber"});
        return r.output.substr(r.output.find("REG_SZ") + 6);
    };
    auto groups = [&](const std::string& user) {
        return WinsimAsSystem({"reg", "query", "HKLM\\Software\\WinSim\\Users\\" + user, "/v", "Groups"});
    };
    const std::string win10 = build();
    struct Case
    {
        std::vector<std::string> options;
        bool applied;
    } cases[] = {
        {{"--user", "Bob", "--no-admin", "--os", "win7"}, false},
        {{"--user", "Bob", "--os", "win7"}, false},
        {{"--no-admin", "--os", "win7"}, false},
        {{"--user", "user", "--admin"}, true},
        {{"--user", "User", "--os", "win7"}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        const std::string before = build();
        std::vector<std::string> command{"init"};
        command.insert(command.end(), c.options.begin(), c.options.end());
        auto r = Winsim(command);
        if (!c.applied)
        {
            EXPECT_EQ(r.status, 1) << r.output;
            EXPECT_NE(r.output.find("has its first user already, User (an administrator)"), std::string::npos)
                << r.output;
            EXPECT_EQ(build(), before) << "the version stays";
        }
        else
        {
            EXPECT_EQ(r.status, 0) << r.output;
        }
        EXPECT_NE(groups("User").output.find("Administrators"), std::string::npos) << "User stays an administrator";
        EXPECT_NE(groups("Bob").output.find("ERROR"), std::string::npos) << "no user Bob";
    }
    EXPECT_NE(build(), win10) << "the last row's --os was applied";
}

// Asked for, the usage goes to stdout (`winsim help | less`) and the command ends with 0.
TEST_F(MachineTest, HelpIsWrittenToStandardOutput)
{
    struct Case
    {
        const char* args;
        std::vector<std::string> says;
    } cases[] = {
        {"help", {"usage: winsim", "winsim reg query"}},
        {"--help", {"usage: winsim", "winsim sc query"}},
        {"init --help", {"--os VALUE", "win10", "win7", "xp", "--user VALUE", "--no-admin"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        const std::string command = "'" + (BinDir() / "winsim").string() + "' " + c.args + " 2>/dev/null";
        FILE* pipe = popen(command.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string out;
        char buffer[4096];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            out.append(buffer, n);
        EXPECT_EQ(pclose(pipe), 0) << c.args;
        for (const auto& text : c.says)
            EXPECT_NE(out.find(text), std::string::npos) << c.args << ": " << out;
    }
}
} // namespace
