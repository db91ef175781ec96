// RXMdCt on a provisioned machine as the installer runs it: start-up and its failures, the
// status checks and the message boxes, each answered by the process exit code.
#include "background_tool.h"
#include "product_fixture.h"
#include "table_rows.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

namespace
{
std::string Joined(const std::vector<std::string>& args)
{
    std::string line;
    for (const auto& a : args)
        line += a + " ";
    return line;
}

constexpr const char* kSessions = "HKLM\\Software\\WinSim\\Sessions\\";
constexpr const char* kUsers = "HKLM\\Software\\WinSim\\Users\\";

class RXMdCt : public rxtest::ProductTest
{
protected:
    void ExpectExit(const std::vector<std::string>& args, uint32_t expected, const RunAs& as = {})
    {
        EXPECT_EQ(rxtest::Hex(RunRXMdCt(args, as)), rxtest::Hex(expected)) << Joined(args);
    }
    void AddSession(int id, uint32_t state, const std::string& user)
    {
        std::string key = kSessions + std::to_string(id);
        SetDword(key, "State", state);
        auto r = Winsim({"reg", "add", key, "/v", "User", "/t", "REG_SZ", "/d", user, "/f"});
        ASSERT_EQ(r.status, 0) << r.output;
    }
    // A user whose token holds the group only for denial.
    void AddDenyOnlyUser(const std::string& name, bool admin, const std::string& groupSid)
    {
        std::vector<std::string> add = {"user", "add", name};
        if (admin)
            add.push_back("--admin");
        ASSERT_EQ(Winsim(add).status, 0);
        auto r = WinsimAsSystem({"reg", "add", kUsers + name, "/v", "DenyOnlyGroups", "/t", "REG_MULTI_SZ", "/d", groupSid,
                         "/f"});
        ASSERT_EQ(r.status, 0) << r.output;
    }
    std::unique_ptr<rxtest::BackgroundTool> Hold(const std::string& name, std::optional<int> session = {},
                                                 const std::string& kind = "mutex")
    {
        std::vector<std::string> args = {"hold", kind, name};
        if (session)
            args.insert(args.end(), {"--session", std::to_string(*session)});
        auto holder = std::make_unique<rxtest::BackgroundTool>(BinDir(), m_prefix, args);
        EXPECT_NE(holder->Line().find("holding " + kind), std::string::npos) << holder->Line();
        return holder;
    }
};

TEST_F(RXMdCt, StartUpWithoutACompleteVerb)
{
    const std::vector<std::string> cases[] = {{}, {"plain"}, {"/Msg"}, {"/Bogus"}, {"/Admin", "/Bogus"}, {"/"}};
    for (const auto& args : cases)
        ExpectExit(args, 0x80040204);
}

TEST_F(RXMdCt, StartUpStepsThatFail)
{
    struct Case
    {
        const char* fault;
        uint32_t exitCode;
    } cases[] = {
        {"AfxOleInit", 0x80040201},
        {"CObject::operator new", 0x8007000E},
        {"AfxRegisterClass", 0x80040201},
        {"CWnd::CreateEx", 0x80040201},
        {"CWnd::PostMessage", 0x80040201},
        {"InitCommonControlsEx", 0x00000000}, // its result does not count
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.fault);
        SetFault(c.fault, true);
        ExpectExit({"/Admin"}, c.exitCode);
        SetFault(c.fault, false);
    }
    ExpectExit({"/Admin"}, 0);
}

TEST_F(RXMdCt, ASecondInstanceIsRefused)
{
    auto holder = Hold("Global\\UTILITY_MUTEX_NAME_MODULE_CONTROL");
    ExpectExit({"/Admin"}, 0x800700B7);
    ExpectExit({"/Msg", "Text=Hello"}, 0x800700B7);
    auto journal = Winsim({"journal"}).output;
    EXPECT_EQ(journal.find("MessageBoxW"), std::string::npos) << "a refused instance shows nothing";
}

TEST_F(RXMdCt, TracesToTheDebugLogOnlyWhenSwitchedOn)
{
    auto log = m_prefix / "drive_c" / "Program Files" / "Korvalenti" / "Brindlex" / "qzt_RXMdCt.log";
    auto read = [&] {
        std::ifstream in(log);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    ExpectExit({"/Admin"}, 0);
    EXPECT_EQ(read(), "") << "provisioned with the debug log off";

    const std::string key = "HKLM\\Software\\Korvalenti\\Brindlex\\2\\DebugLog\\InteractiveSession";
    SetDword(key, "Enable", 1);
    SetDword(key, "Level", 0xFFFFFFFF);
    {
        auto holder = Hold("Global\\UTILITY_MUTEX_NAME_MODULE_CONTROL");
        ExpectExit({"/Admin"}, 0x800700B7);
    }
    std::string text = read();
    for (const char* line : {"*** RXMdCt was invoked.", "[Enter] CRXMdCtApp::InitInstance()...",
                             "*** CRXMdCtApp::InitInstance() - this->m_MutexAction.CreateSingleGlobal() failed. "
                             "[0x000000b7]",
                             "*** CRXMdCtApp::ExitInstance() - this->m_MutexAction.Close() failed.",
                             "[Leave] CRXMdCtApp::ExitInstance()...[0x800700b7]", "*** RXMdCt was terminated."})
    {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
}

TEST_F(RXMdCt, AdminAnswersForTheCallersToken)
{
    ASSERT_EQ(Winsim({"user", "add", "Bob"}).status, 0);
    AddDenyOnlyUser("Carol", true, "S-1-5-32-544");
    ExpectExit({"/Admin"}, 0);                     // the machine's first user is an administrator
    ExpectExit({"/Admin"}, 1, {{}, "Bob"});        // a standard user
    ExpectExit({"-admin"}, 1, {{}, "Carol"});      // Administrators only for denial
}

TEST_F(RXMdCt, ServiceAnswersWhetherTheMainServiceExists)
{
    // Without the Interactive group only connecting is granted, not reading the manager.
    AddDenyOnlyUser("Dave", false, "S-1-5-4");
    ExpectExit({"/Service"}, 0);
    ExpectExit({"/Service"}, 0x80070005, {{}, "Dave"});
    ASSERT_EQ(Winsim({"sc", "delete", "KVBXService"}).status, 0);
    ExpectExit({"/Service"}, 1);
}

// Only failure lines begin with "*** ": a reader that counts them does not count a success.
TEST_F(RXMdCt, AnUpdateThatSucceededIsNotLoggedAsAFailure)
{
    EnableDebugLog();
    for (const char* verb : {"UpdateQDXDriver", "UpdateULVRADriver"})
    {
        SCOPED_TRACE(verb);
        ExpectExit({std::string("/") + verb}, 0);
        const std::string line = std::string("CMainFrame::OnMessageAsFramework() - ::theApp.") + verb + "() succeeded.";
        const std::string log = DebugLog();
        EXPECT_NE(log.find(line), std::string::npos) << log;
        EXPECT_EQ(log.find("*** " + line), std::string::npos);
    }
}

TEST_F(RXMdCt, CheckUiInstanceLooksInTheSessionAndMachineWide)
{
    AddSession(2, 0, "User");
    ExpectExit({"/CheckUiInstance"}, 1);
    {
        auto other = Hold("Local\\ZARO_MUTEX_RXUI_Local", 2);
        ExpectExit({"/CheckUiInstance"}, 1);
        ExpectExit({"/CheckUiInstance"}, 0, {2, {}});
    }
    {
        auto same = Hold("Local\\ZARO_MUTEX_RXUI_Local", 1);
        ExpectExit({"/CheckUiInstance"}, 0);
    }
    auto global = Hold("Global\\ZARO_MUTEX_RXUI");
    ExpectExit({"/CheckUiInstance"}, 0);
    ExpectExit({"/CheckUiInstance"}, 0, {2, {}});
}

// A name the interface's mutex would take that another kind of object holds: the mutex
// cannot exist (its open answers ERROR_INVALID_HANDLE), so the interface does not run.
TEST_F(RXMdCt, CheckUiInstanceTakesANameHeldByAnEventAsNoInterface)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<std::string, std::string>> held; // name, kind
        uint32_t exit;
    } cases[] = {
        {"the machine-wide name an event's", {{"Global\\ZARO_MUTEX_RXUI", "event"}}, 1},
        {"the session's name an event's", {{"Local\\ZARO_MUTEX_RXUI_Local", "event"}}, 1},
        {"both names events'",
         {{"Global\\ZARO_MUTEX_RXUI", "event"}, {"Local\\ZARO_MUTEX_RXUI_Local", "event"}},
         1},
        {"an event beside the session's mutex",
         {{"Global\\ZARO_MUTEX_RXUI", "event"}, {"Local\\ZARO_MUTEX_RXUI_Local", "mutex"}},
         0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<std::unique_ptr<rxtest::BackgroundTool>> holders;
        for (const auto& [name, kind] : c.held)
            holders.push_back(Hold(name, 1, kind));
        ExpectExit({"/CheckUiInstance"}, c.exit);
    }
}

// The user interface of a standard user in another session: its mutex exists although the
// administrator's open is refused by the DACL of that user's token.
TEST_F(RXMdCt, CheckUiInstanceFindsAnotherUsersInterface)
{
    ASSERT_EQ(Winsim({"user", "add", "Alice"}).status, 0);
    AddSession(2, 0, "Alice");
    std::thread ui([&] { Winsim({"run", "--session", "2", "--user", "Alice", std::string(kProductFolder) + "RXUI.exe"}); });
    int pid = 0;
    for (int i = 0; i < 300 && !(pid = ProcessOf("RXUI.exe")); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    for (int i = 0; i < 300 && Winsim({"journal"}).output.find("RXUI.exe: holding Global mutex") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ExpectExit({"/CheckUiInstance"}, 0);
    EXPECT_NE(pid, 0) << "the user interface never ran";
    if (pid)
        kill(pid, SIGKILL);
    ui.join();
    ExpectExit({"/CheckUiInstance"}, 1);
}

TEST_F(RXMdCt, UserSessionCountsActiveAndDisconnectedSessions)
{
    ExpectExit({"/UserSession"}, 0); // the console session alone
    AddSession(2, 4, "User");        // disconnected
    ExpectExit({"/UserSession"}, 1);
    SetFault("TerminalService", true); // every state query fails with 1702: the listed session counts
    ExpectExit({"/UserSession"}, 0);
    SetFault("TerminalService", false);
    for (const char* id : {"1", "2"})
        ASSERT_EQ(Winsim({"reg", "delete", std::string(kSessions) + id, "/f"}).status, 0) << id;
    ExpectExit({"/UserSession"}, 0x80040215); // only the services' session is left
    // Windows 2000 has no fast user switching: one session, without asking.
    ASSERT_EQ(Winsim({"init", "--os", "win2000"}).status, 0);
    ExpectExit({"/UserSession"}, 0);
}

TEST_F(RXMdCt, CheckCaseSensitiveOfTheInstallationFolder)
{
    ExpectExit({"/CheckCaseSensitive"}, 0);
    ASSERT_EQ(Winsim({"casesensitive", "set", "C:\\Program Files\\Korvalenti"}).status, 0);
    ExpectExit({"/CheckCaseSensitive"}, 1);
    // The same folder written with forward slashes, as Windows takes it too.
    auto r = Winsim({"reg", "add", "HKLM\\Software\\Korvalenti\\Brindlex", "/v", "InstalledFolder", "/t", "REG_SZ", "/d",
                     "C:/Program Files/Korvalenti/Brindlex", "/f"});
    ASSERT_EQ(r.status, 0) << r.output;
    ExpectExit({"/CheckCaseSensitive"}, 1);
}

TEST_F(RXMdCt, MsgAnswersWhetherTheAffirmativeButtonWasPressed)
{
    struct Case
    {
        std::vector<std::string> args;
        const char* answer; // queued, or null for the default button
        uint32_t exitCode;
    } cases[] = {
        {{"/Msg", "Text=Go?", "Type=0"}, nullptr, 0},
        {{"/Msg", "Text=Go?", "Type=1"}, "OK", 0},
        {{"/Msg", "Text=Go?", "Type=1"}, "Cancel", 1},
        {{"/Msg", "Text=Go?", "Type=2"}, "Retry", 0},
        {{"/Msg", "Text=Go?", "Type=2"}, "Abort", 1},
        {{"/Msg", "Text=Go?", "Type=3"}, "Yes", 0},
        {{"/Msg", "Text=Go?", "Type=3"}, "Cancel", 1},
        {{"/Msg", "Text=Go?", "Type=0x24"}, "Yes", 0},
        {{"/Msg", "Text=Go?", "Type=4"}, "No", 1},
        {{"/Msg", "Text=Go?", "Type=5"}, "Retry", 0},
        {{"/Msg", "Text=Go?", "Type=5"}, "Cancel", 1},
        {{"/Msg", "Text=Go?", "Type=6"}, "Try Again", 0},
        {{"/Msg", "Text=Go?", "Type=6"}, "Continue", 1},
        {{"/Msg", "Text=Go?", "Type=7"}, nullptr, 0x80040201}, // no such button set: no box
        {{"/Msg", "Def=AskDeploy"}, "OK", 0},
        {{"/Msg", "Def=AskDeploy"}, "Close", 1}, // the close button gives Cancel
        {{"/Msg", "Def=NotAdministrator"}, nullptr, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        if (c.answer)
        {
            ASSERT_EQ(Winsim({"msgbox", "answer", c.answer}).status, 0);
        }
        ExpectExit(c.args, c.exitCode);
    }
    auto journal = Winsim({"journal"}).output;
    for (const char* line :
         {"MessageBoxW: caption=\"RXMdCt\" type=0x00000021 text=\"Ready to update your security software?\" "
          "answer=1 (OK, queued)",
          "MessageBoxW: caption=\"RXMdCt\" type=0x00000040 text=\"Please log in using a Windows User Account with "
          "Administrator privileges to install this update.\" answer=1 (OK, default)",
          "MessageBoxW: caption=\"RXMdCt\" type=0x00000024 text=\"Go?\" answer=6 (Yes, queued)"})
    {
        EXPECT_NE(journal.find(line), std::string::npos) << line << "\n" << journal;
    }
}
} // namespace
