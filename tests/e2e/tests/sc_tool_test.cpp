// `winsim sc` on a machine made by `winsim init`: the services Windows has, and a service
// program created, started, stopped, secured and deleted in sc.exe's syntax.
#include "machine_fixture.h"

#include <sqlite3.h>

namespace
{
using rxtest::MachineTest;

bool Has(const std::string& output, const std::string& text)
{
    return output.find(text) != std::string::npos;
}

TEST_F(MachineTest, ScShowsTheServicesWindowsHas)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    struct Case
    {
        std::vector<std::string> args;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {{"sc", "query", "eventlog"}, {"WIN32_SHARE_PROCESS", "4  RUNNING", "NOT_STOPPABLE"}},
        {{"sc", "qc", "EventLog"}, {"2   AUTO_START", "Windows Event Log"}},
        {{"sc", "query", "fltmgr"}, {"FILE_SYSTEM_DRIVER", "4  RUNNING"}},
        {{"sc", "query", "nosuch"}, {"[SC] OpenService FAILED 1060:"}},
    };
    for (const auto& c : cases)
    {
        auto r = Winsim(c.args);
        for (const auto& line : c.lines)
            EXPECT_TRUE(Has(r.output, line)) << c.args[2] << ": " << line << "\n" << r.output;
    }
}

TEST_F(MachineTest, ScRunsAServiceProgramThroughItsLife)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    std::filesystem::create_directories(m_prefix / "drive_c" / "Services");
    std::filesystem::copy_file(BinDir() / "TestService.exe", m_prefix / "drive_c" / "Services" / "TestService.exe");

    auto r = Winsim({"sc", "create", "Demo", "binPath=", "C:\\Services\\TestService.exe run", "start=", "demand",
                     "DisplayName=", "Demo Service"});
    ASSERT_TRUE(Has(r.output, "[SC] CreateService SUCCESS")) << r.output;
    r = Winsim({"sc", "qc", "demo"});
    EXPECT_TRUE(Has(r.output, "BINARY_PATH_NAME   : C:\\Services\\TestService.exe run")) << r.output;
    EXPECT_TRUE(Has(r.output, "SERVICE_START_NAME : LocalSystem")) << r.output;

    // The start returns once the service's process has connected, start pending or further on.
    r = Winsim({"sc", "start", "demo"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE((Has(r.output, "2  START_PENDING") || Has(r.output, "4  RUNNING")) && Has(r.output, "PID"))
        << r.output;
    r = Winsim({"sc", "start", "demo"});
    EXPECT_TRUE(Has(r.output, "[SC] StartService FAILED 1056:")) << r.output;
    for (int i = 0; i < 200 && !Has(r.output, "4  RUNNING"); ++i)
        r = Winsim({"sc", "query", "demo"});
    EXPECT_TRUE(Has(r.output, "4  RUNNING")) << r.output;
    r = Winsim({"ps"});
    EXPECT_TRUE(Has(r.output, "SYSTEM               C:\\Services\\TestService.exe")) << r.output;

    r = Winsim({"sc", "stop", "Demo"});
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(Has(r.output, "STOP_PENDING") || Has(r.output, "STOPPED")) << r.output;

    r = Winsim({"sc", "sdset", "demo", "D:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)"});
    EXPECT_TRUE(Has(r.output, "[SC] SetServiceObjectSecurity SUCCESS")) << r.output;
    r = Winsim({"sc", "sdshow", "demo"});
    EXPECT_TRUE(Has(r.output, "D:(A;;CCLCSWRPWPDTLOCRRC;;;SY)(A;;CCDCLCSWRPWPDTLOCRSDRCWDWO;;;BA)\n")) << r.output;

    r = Winsim({"sc", "config", "demo", "start=", "disabled"});
    EXPECT_TRUE(Has(r.output, "[SC] ChangeServiceConfig SUCCESS")) << r.output;
    r = Winsim({"sc", "start", "demo"});
    EXPECT_TRUE(Has(r.output, "FAILED 1058:")) << r.output;

    EXPECT_TRUE(Has(Winsim({"sc", "delete", "demo"}).output, "[SC] DeleteService SUCCESS"));
    EXPECT_TRUE(Has(Winsim({"sc", "query", "demo"}).output, "FAILED 1060:"));
    EXPECT_NE(Winsim({"sc", "create", "Bad", "type=", "nonsense", "binPath=", "x"}).status, 0);
}

// Every failure sc prints comes with Windows' text for its code, as sc.exe prints it.
TEST_F(MachineTest, ScPrintsTheWindowsTextOfEveryFailure)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    ASSERT_EQ(Winsim({"sc", "create", "S2", "binPath=", "C:\\S2.exe"}).status, 0);
    struct Case
    {
        std::vector<std::string> args;
        std::string text;
    };
    const Case cases[] = {
        {{"sc", "create", "S3", "binPath=", "C:\\S3.exe", "obj=", "NoSuchAccount"},
         "[SC] CreateService FAILED 1057:\n\nThe account name is invalid or does not exist, or the password is "
         "invalid for the account name specified.\n"},
        {{"sc", "config", "S2", "depend=", "S2"},
         "[SC] ChangeServiceConfig FAILED 1059:\n\nCircular service dependency was specified.\n"},
        {{"sc", "create", "S2", "binPath=", "C:\\S2.exe"},
         "[SC] CreateService FAILED 1073:\n\nThe specified service already exists.\n"},
        {{"sc", "stop", "S2"}, "[SC] ControlService FAILED 1062:\n\nThe service has not been started.\n"},
        {{"sc", "qc", "nosuch"},
         "[SC] OpenService FAILED 1060:\n\nThe specified service does not exist as an installed service.\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.args[1] + " " + c.args[2]);
        auto r = Winsim(c.args);
        EXPECT_NE(r.status, 0);
        EXPECT_TRUE(Has(r.output, c.text)) << r.output;
    }
}

// The service manager holds its keys: the keys of the services that run, and
// "CurrentControlSet" and its "Services" themselves, cannot be deleted from the registry.
TEST_F(MachineTest, TheKeysOfRunningServicesCannotBeDeleted)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    std::filesystem::create_directories(m_prefix / "drive_c" / "Services");
    std::filesystem::copy_file(BinDir() / "TestService.exe", m_prefix / "drive_c" / "Services" / "TestService.exe");
    ASSERT_EQ(Winsim({"sc", "create", "Demo", "binPath=", "C:\\Services\\TestService.exe run"}).status, 0);
    ASSERT_EQ(Winsim({"sc", "start", "Demo"}).status, 0);
    ASSERT_EQ(Winsim({"reg", "add", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Demo\\Parameters", "/f"}).status, 0);

    for (const char* key : {"HKLM\\SYSTEM\\CurrentControlSet\\Services\\Demo",
                            "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Demo\\Parameters",
                            "HKLM\\SYSTEM\\CurrentControlSet\\Services", "HKLM\\SYSTEM\\CurrentControlSet"})
    {
        auto r = Winsim({"reg", "delete", key, "/f"});
        EXPECT_NE(r.status, 0) << key << ": " << r.output;
        EXPECT_TRUE(Has(r.output, "Access is denied")) << key << ": " << r.output;
    }
    auto query = Winsim({"sc", "query", "Demo"});
    EXPECT_TRUE(Has(query.output, "RUNNING") || Has(query.output, "START_PENDING")) << query.output;
    EXPECT_TRUE(Has(Winsim({"sc", "query", "eventlog"}).output, "4  RUNNING"));

    // Stopped, its key goes as any other.
    ASSERT_EQ(Winsim({"sc", "stop", "Demo"}).status, 0);
    auto r = Winsim({"sc", "query", "Demo"});
    for (int i = 0; i < 200 && !Has(r.output, "1  STOPPED"); ++i)
        r = Winsim({"sc", "query", "Demo"});
    r = Winsim({"reg", "delete", "HKLM\\SYSTEM\\CurrentControlSet\\Services\\Demo", "/f"});
    EXPECT_EQ(r.status, 0) << r.output;
}
} // namespace

// The listings of services and of their keys, with the longest names Windows allows: a service
// and a driver of 255 characters (a name the store cannot hold is refused) and a value name of
// 16,383; and with a key of 256 that an earlier machine let in, which no listing breaks on.
TEST_F(MachineTest, ListingsTakeTheLongestNames)
{
    ASSERT_EQ(Winsim({"init"}).status, 0);
    const std::string service(255, 'L'), driver(255, 'D'), key(255, 'K'), value(16383, 'V');
    const std::string services = "HKLM\\SYSTEM\\CurrentControlSet\\Services";
    ASSERT_EQ(Winsim({"sc", "create", service, "binPath=", "C:\\x.exe"}).status, 0);
    ASSERT_EQ(Winsim({"sc", "create", driver, "binPath=", "C:\\d.sys", "type=", "kernel"}).status, 0);
    ASSERT_EQ(Winsim({"reg", "add", services + "\\" + service, "/v", value, "/d", "x", "/f"}).status, 0);
    ASSERT_EQ(Winsim({"reg", "add", services + "\\" + key, "/f"}).status, 0);
    auto tooLong = Winsim({"sc", "create", service + "L", "binPath=", "C:\\x.exe"});
    EXPECT_EQ(tooLong.status, 123) << tooLong.output;
    EXPECT_TRUE(Has(tooLong.output, "[SC] CreateService FAILED 123:")) << tooLong.output;

    struct Case
    {
        std::vector<std::string> args;
        std::string shows;
    };
    const Case cases[] = {
        {{"sc", "query", "state=", "all"}, "SERVICE_NAME: " + service + " \n"},
        {{"sc", "query", "type=", "driver", "state=", "all"}, "SERVICE_NAME: " + driver + " \n"},
        {{"reg", "query", services}, services.substr(4) + "\\" + service + "\n"},
        {{"reg", "query", services + "\\" + service}, "    " + value + "    REG_SZ    x\n"},
        {{"reg", "export", "HKLM\\SYSTEM", (m_prefix / "system.reg").string(), "/y"}, ""},
    };
    auto listAll = [&](const char* when) {
        for (const auto& c : cases)
        {
            SCOPED_TRACE(std::string(when) + ": " + c.args[0] + " " + c.args[1] + " " + c.args[2].substr(0, 40));
            auto r = Winsim(c.args);
            EXPECT_EQ(r.status, 0) << r.output.substr(0, 2000);
            EXPECT_TRUE(Has(r.output, c.shows)) << r.output.substr(0, 2000);
        }
    };
    listAll("longest names");

    // A key one character longer than a key's name may be, as an earlier machine let in.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((m_prefix / "machine.db").c_str(), &db), SQLITE_OK);
    const std::string sql = "UPDATE reg_key SET name = name || 'X', upper = upper || 'X' WHERE name = '" + key + "'";
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(sqlite3_changes(db), 1);
    sqlite3_close(db);
    listAll("beside a longer one");
    auto r = Winsim({"reg", "query", services});
    EXPECT_TRUE(Has(r.output, key + "X\n")) << "listed as it is";
}
