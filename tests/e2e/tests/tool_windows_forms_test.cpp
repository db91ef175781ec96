// What an administrator types as on Windows works the same in `winsim`: reg.exe's and sc.exe's
// forms, names in any case, and "/?" for help.
#include "machine_fixture.h"
#include "table_rows.h"

#include <fstream>

namespace
{
using rxtest::MachineTest;

TEST_F(MachineTest, TheToolTakesTheWindowsToolsForms)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    struct Case
    {
        std::vector<std::string> args;
        int status;
        const char* says;
        const char* lacks;
    } cases[] = {
        {{"REG", "QUERY", "HKCU", "/ve"}, 0, "\nHKEY_CURRENT_USER\n    (Default)    REG_SZ    (value not set)\n", nullptr},
        {{"sc", "query"}, 0, "SERVICE_NAME: EventLog \nDISPLAY_NAME: ", "FltMgr"},
        {{"sc", "query", "type=", "driver", "state=", "all"}, 0, "SERVICE_NAME: FltMgr", "EventLog"},
        {{"sc", "query", "state=", "inactive"}, 0, "", "EventLog"},
        {{"Sc", "queryex", "EventLog"}, 0, "        PID                : ", nullptr},
        {{"sc", "config", "EventLog", "start=demand"}, 87, "A space is required between the equal sign and the value",
         nullptr},
        {{"sc", "create", "S", "binPath=C:\\S.exe"}, 87, "A space is required", nullptr},
        {{"hold", "mutex", ""}, 1, "needs a name", nullptr},
        {{"user", "ADD", "Dora"}, 0, "user Dora added", nullptr},
        {{"msgbox", "Answer", "1"}, 0, "queued 1", nullptr},
        {{"casesensitive", "QUERY", "C:\\"}, 0, "Case sensitive attribute on directory C:\\ is", nullptr},
        {{"HOLD", "MUTEX", ""}, 1, "needs a name", nullptr},
        {{"Acl", "C:\\", "/SDDL"}, 0, "D:", nullptr},
        {{"sc", "create", "Long", "binPath=", "C:\\S.exe", "DisplayName=", std::string(257, 'D')}, 123,
         "[SC] CreateService FAILED 123:", nullptr},
        {{"/?"}, 0, "usage: winsim <command>", nullptr},
        {{"reg", "/?"}, 0, "usage: winsim reg import", nullptr},
        {{"reg", "query", "/?"}, 0, "usage: winsim reg query KEY", "reg add"},
        {{"reg", "add", "/?"}, 0, "usage: winsim reg add KEY", "reg query"},
        {{"acl", "/?"}, 0, "usage: winsim acl PATH", nullptr},
        {{"events", "/?"}, 0, "usage: winsim events", nullptr},
        {{"reg", "query", "--help"}, 0, "usage: winsim reg query KEY", "Invalid key name"},
        {{"reg", "delete", "-?"}, 0, "usage: winsim reg delete KEY", "Invalid key name"},
        {{"sc", "query", "/?"}, 0, "winsim sc query [NAME | type= service|driver|all] [state=", "FAILED"},
        {{"SC", "Create", "/?"}, 0, "winsim sc create NAME binPath= IMAGE [type= own|", "FAILED"},
        {{"sc", "config", "-?"}, 0, "[obj= ACCOUNT] [password= TEXT] [DisplayName= TEXT]", "FAILED"},
        {{"sc", "/?"}, 0, "winsim sc query|queryex|qc|create", nullptr},
        {{"user", "add", "--help"}, 0, "usage: winsim user", "added"},
        {{"hold", "mutex", "/?"}, 0, "usage: winsim hold", "holding"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(rxtest::RowOf(cases, c));
        auto r = Winsim(c.args);
        EXPECT_EQ(r.status, c.status) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
        if (c.lacks)
        {
            EXPECT_EQ(r.output.find(c.lacks), std::string::npos) << r.output;
        }
    }
    // The refused configuration changed nothing.
    EXPECT_NE(Winsim({"sc", "qc", "EventLog"}).output.find("AUTO_START"), std::string::npos);
}

// A Windows error's text names what it is about, as Windows fills its insert.
TEST_F(MachineTest, AnErrorsTextNamesTheProgram)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    std::ofstream(m_prefix / "drive_c" / "text.exe") << "not a program\n";
    auto r = Winsim({"run", "C:\\text.exe"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.output.find("Windows error 193: C:\\text.exe is not a valid Win32 application."), std::string::npos)
        << r.output;
}
} // namespace
