// The machine's tool run inside the machine (a copy at C:\Tests\winsim.exe) is a program of the
// machine like any other: each command asks its caller's token what Windows would ask. A
// standard user is refused what only an administrator (or a box's own user, or the holder of
// the right) may do, and nothing changes; an administrator does it.
#include "product_fixture.h"

#include <filesystem>
#include <fstream>
#include <functional>

namespace
{
constexpr const char* kProduct = "C:\\Program Files\\Korvalenti\\Brindlex";

class ToolInsideTheMachine : public rxtest::ProductTest
{
protected:
    void SetUp() override
    {
        ProductTest::SetUp();
        ASSERT_EQ(Winsim({"user", "add", "bob"}).status, 0);
        CopyProgram("winsim", "Tests/winsim.exe");
        CopyProgram("kernel_probe", "Tests/probe.exe");
        // A folder only administrators may read, with a .reg file in it.
        std::filesystem::create_directories(Drive("adminonly"));
        std::ofstream(Drive("adminonly/leak.reg"))
            << "Windows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\Leaked]\r\n\"From\"=\"file\"\r\n";
        ASSERT_EQ(Winsim({"acl", "C:\\adminonly", "/setsddl", "D:P(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)"}).status, 0);
    }
    // A program of the machine run as the user ("": the machine's first user, an administrator).
    rxtest::RunResult RunAs(const std::string& user, const std::string& program, const std::vector<std::string>& args)
    {
        std::vector<std::string> run = {"run"};
        if (!user.empty())
            run.insert(run.end(), {"--user", user});
        run.push_back(program);
        run.insert(run.end(), args.begin(), args.end());
        return Winsim(run);
    }
    // The tool's copy run as the user.
    rxtest::RunResult Inside(const std::string& user, const std::vector<std::string>& args)
    {
        return RunAs(user, "C:\\Tests\\winsim.exe", args);
    }
    // The server-rights probe run as the user.
    rxtest::RunResult Rights(const std::string& user, const std::vector<std::string>& args)
    {
        return RunAs(user, "C:\\Tests\\rights.exe", args);
    }
    std::filesystem::path Drive(const std::string& path) const { return m_prefix / "drive_c" / path; }
    uintmax_t FirewallSize() const
    {
        return std::filesystem::file_size(Drive("Program Files/Korvalenti/Brindlex/KvPfw.exe"));
    }
    std::string Version()
    {
        return Winsim({"reg", "query", "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"}).output;
    }
};

// Each row as bob (refused: "Access is denied", nothing done) and as an administrator (done).
TEST_F(ToolInsideTheMachine, EachCommandAsksWhatWindowsWouldAsk)
{
    const std::string firewall = std::string(kProduct) + "\\KvPfw.exe";
    const auto firewallSize = FirewallSize();
    const std::string version = Version();
    struct Row
    {
        const char* name;
        std::vector<std::string> bob, administrator;
        // Whether the command did what it was asked, run as `user`.
        std::function<bool(const std::string& user, const rxtest::RunResult&)> done;
    };
    const Row rows[] = {
        {"user add makes an account",
         {"user", "add", "mallory", "--admin"},
         {"user", "add", "trent"},
         [&](const std::string& user, const auto&) {
             return WinsimAsSystem({"reg", "query", std::string("HKLM\\Software\\WinSim\\Users\\") +
                                                        (user.empty() ? "trent" : "mallory")})
                        .output.find("exit code 0x00000000") != std::string::npos;
         }},
        {"run --user starts a program as another user",
         {"run", "--user", "SYSTEM", "C:\\Tests\\probe.exe", "sid"},
         {"run", "--user", "SYSTEM", "C:\\Tests\\probe.exe", "sid"},
         [](const std::string&, const auto& r) { return r.output.find("S-1-5-18\n") != std::string::npos; }},
        {"run --session starts a program in another session",
         {"run", "--session", "0", "C:\\Tests\\probe.exe", "whoami"},
         {"run", "--session", "0", "C:\\Tests\\probe.exe", "whoami"},
         [](const std::string&, const auto& r) { return r.output.find(" 0\n") != std::string::npos; }},
        {"reg export writes over a file of the installation folder",
         {"reg", "export", "HKCU", firewall, "/y"},
         {"reg", "export", "HKCU", std::string(kProduct) + "\\exported.reg", "/y"},
         [&](const std::string& user, const auto&) {
             return user.empty() ? std::filesystem::exists(Drive("Program Files/Korvalenti/Brindlex/exported.reg"))
                                 : FirewallSize() != firewallSize;
         }},
        {"reg import reads a file only administrators may read",
         {"reg", "import", "C:\\adminonly\\leak.reg"},
         {"reg", "import", "C:\\adminonly\\leak.reg"},
         [&](const std::string& user, const auto&) {
             return Inside(user, {"reg", "query", "HKCU\\Software\\Leaked"}).output.find("file") != std::string::npos;
         }},
        {"casesensitive set flags the installation folder",
         {"casesensitive", "set", kProduct},
         {"casesensitive", "set", kProduct},
         [&](const std::string&, const auto&) {
             return Winsim({"casesensitive", "query", kProduct}).output.find("enabled") != std::string::npos;
         }},
        {"init rewrites the Windows version",
         {"init", "--os", "xp"},
         {"init", "--os", "xp"},
         [&](const std::string&, const auto&) { return Version() != version; }},
    };
    for (const std::string user : {"bob", ""})
        for (const auto& row : rows)
        {
            SCOPED_TRACE(std::string(row.name) + (user.empty() ? " (administrator)" : " (bob)"));
            auto r = Inside(user, user.empty() ? row.administrator : row.bob);
            if (user.empty())
            {
                EXPECT_NE(r.output.find("exit code 0x00000000"), std::string::npos) << r.output;
                EXPECT_TRUE(row.done(user, r)) << r.output;
            }
            else
            {
                EXPECT_NE(r.output.find("Access is denied"), std::string::npos) << r.output;
                EXPECT_FALSE(row.done(user, r)) << r.output;
            }
        }
}

// No file outside the machine's drives is named from inside: an export over the machine's
// database is refused to an administrator too, and the registry stays whole.
TEST_F(ToolInsideTheMachine, NoHostFileIsNamedFromInside)
{
    const auto machineDb = (m_prefix / "machine.db").string();
    for (const std::string user : {"bob", ""})
    {
        SCOPED_TRACE(user.empty() ? "an administrator" : user);
        auto r = Inside(user, {"reg", "export", "HKCU", machineDb, "/y"});
        EXPECT_EQ(r.output.find("exit code 0x00000000"), std::string::npos) << r.output;
        EXPECT_EQ(Winsim({"reg", "query", "HKLM\\Software\\Korvalenti\\Brindlex"}).status, 0);
    }
}

// A standard user's answer is for his own boxes: the administrator's next box takes its
// default button, bob's takes the answer.
TEST_F(ToolInsideTheMachine, AStandardUsersAnswerIsForHisOwnBoxes)
{
    ASSERT_NE(Inside("bob", {"msgbox", "answer", "Cancel"}).output.find("exit code 0x00000000"), std::string::npos);
    EXPECT_EQ(RunRXMdCt({"/Msg", "Text=Go", "Type=1"}), 0u) << "the administrator's box presses OK";
    EXPECT_EQ(RunRXMdCt({"/Msg", "Text=Go", "Type=1"}, {.user = "bob"}), 1u) << "bob's box takes his Cancel";
    ASSERT_NE(Inside("", {"msgbox", "answer", "Cancel"}).output.find("exit code 0x00000000"), std::string::npos);
    EXPECT_EQ(RunRXMdCt({"/Msg", "Text=Go", "Type=1"}, {.user = "bob"}), 1u) << "an administrator answers any box";
}

// `server --stop` ends every process of the machine: bob may not, an administrator may.
TEST_F(ToolInsideTheMachine, OnlyAnAdministratorStopsTheServer)
{
    CopyProgram("kernel_probe", "Tests/probe.exe");
    auto bob = Inside("bob", {"server", "--stop"});
    EXPECT_NE(bob.output.find("Access is denied"), std::string::npos) << bob.output;
    EXPECT_NE(bob.output.find("exit code 0x00000001"), std::string::npos) << "the server still answers: " << bob.output;
    auto administrator = Inside("", {"server", "--stop"});
    EXPECT_EQ(administrator.output.find("Access is denied"), std::string::npos) << administrator.output;
    EXPECT_NE(administrator.status, 0) << "the server, and with it the tool's run, ended: " << administrator.output;
}

// What the tool refuses a standard user, the server and the message boxes refuse him too when
// his program sends it through the layer's own exported functions: the server's end, a
// program as another user or in another session, a service's process he may not start or
// that is not the service's program, an answer for every box or for another user's. What his
// token allows (his own boxes, programs as himself, a service he may start) he does.
TEST_F(ToolInsideTheMachine, TheServerAndTheBoxesDecideWhateverSendsTheRequest)
{
    CopyProgram("e2e_server_rights", "Tests/rights.exe");
    const std::string nothing = "C:\\Tests\\rights.exe nothing";
    ASSERT_EQ(Winsim({"sc", "create", "Probe", "binPath=", nothing}).status, 0);
    auto sid = [&](const std::string& user) {
        const std::string said = Rights(user, {"sid"}).output;
        return said.substr(0, said.find('\n'));
    };
    const std::string administrator = sid(""), bob = sid("bob");
    ASSERT_EQ(administrator.rfind("S-1-5-21-", 0), 0u) << administrator;
    struct Row
    {
        const char* name;
        std::vector<std::string> args;
        std::string said; // the probe's line, and its exit code
    };
    const Row refused[] = {
        {"the server's end", {"stop"}, "stop 1"},
        {"an answer for every box", {"answer", "-", "2"}, "answer 5"},
        {"an answer for the administrator's boxes", {"answer", administrator, "2"}, "answer 5"},
        {"a program as the system", {"spawn", "SYSTEM", "1", "-", nothing}, "spawn 5"},
        {"a program in another session", {"spawn", "bob", "0", "-", nothing}, "spawn 5"},
        {"a service's process he may not start", {"spawn", "SYSTEM", "0", "Probe", nothing}, "spawn 5"},
    };
    for (const auto& row : refused)
    {
        SCOPED_TRACE(row.name);
        const auto r = Rights("bob", row.args);
        EXPECT_NE(r.output.find(row.said + "\n"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("exit code 0x0000000"), std::string::npos) << "the server still answers: " << r.output;
    }
    EXPECT_EQ(RunRXMdCt({"/Msg", "Text=Go", "Type=1"}), 0u) << "the administrator's box presses OK";

    ASSERT_EQ(Winsim({"sc", "sdset", "Probe", "D:(A;;CCLCSWRPLOCRRC;;;BU)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)"}).status, 0);
    const Row allowed[] = {
        {"a program as himself", {"spawn", "bob", "1", "-", nothing}, "spawn 0"},
        {"a service's process he may start", {"spawn", "SYSTEM", "0", "Probe", nothing}, "spawn 0"},
        {"not another program in the service's name", {"spawn", "SYSTEM", "0", "Probe", "C:\\Tests\\rights.exe stop"},
         "spawn 5"},
        {"an answer for his own boxes", {"answer", bob, "2"}, "answer 0"},
    };
    for (const auto& row : allowed)
    {
        SCOPED_TRACE(row.name);
        EXPECT_NE(Rights("bob", row.args).output.find(row.said + "\n"), std::string::npos);
    }
    EXPECT_EQ(RunRXMdCt({"/Msg", "Text=Go", "Type=1"}, {.user = "bob"}), 1u) << "bob's box takes his Cancel";
    EXPECT_NE(Rights("", {"stop"}).status, 0) << "the administrator's request ends the server, and the run with it";
}

// `hold --session` of another session: a program of the machine stays in its own session (and
// does not take the groups of another session's logon), a standard user's as an
// administrator's; the copy ends at once.
TEST_F(ToolInsideTheMachine, HoldStaysInTheCallersSession)
{
    for (const std::string user : {"bob", ""})
    {
        SCOPED_TRACE(user.empty() ? "an administrator" : user);
        auto r = Inside(user, {"hold", "mutex", "Local\\Elsewhere", "--session", "0"});
        EXPECT_NE(r.output.find("holds in its own session 1, not 0"), std::string::npos) << r.output;
    }
}
} // namespace
