// "UpdateQDXDriver" end to end: RXMdCt reinstalls the firewall's drivers of a provisioned
// machine through the real driver programs and the firewall API library, and answers with
// its exit code; an update that leaves a driver removed falls back, and every road out leaves
// the drivers that are there protected.
#include "background_tool.h"
#include "product_fixture.h"

#include <sqlite3.h>

#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <ostream>

namespace
{
constexpr const char* kStandins = "HKLM\\Software\\WinSim\\Standins\\";
constexpr const char* kStreamScan = "HKLM\\Software\\Korvalenti\\Brindlex\\2\\RXSrv\\Firewall\\StreamScan";
constexpr const char* kManagedModeUpdate = "HKLM\\Software\\Korvalenti\\Brindlex\\2\\RXSrv\\ManagedMode\\Update";
constexpr const char* kLwfParameters = "HKLM\\System\\CurrentControlSet\\Services\\kvlwf\\Parameters";
constexpr const char* kWfpParameters = "HKLM\\System\\CurrentControlSet\\Services\\kvwfp\\Parameters";
constexpr const char* kCfwParameters = "HKLM\\System\\CurrentControlSet\\Services\\KvCfw\\Parameters";
constexpr const char* kDriverBackup = "HKLM\\Software\\Korvalenti\\Brindlex\\2\\RXSrv\\Firewall\\DriverBackup";
// The drivers' DACL in their protected state: the Administrators may neither delete them nor
// change their configuration.
constexpr const char* kProtectedSddl = "D:P(A;;CCLCSWRPWPDTLOCRRCWDWO;;;BA)";

class UpdateQDXDriver : public rxtest::ProductTest
{
protected:
    uint32_t Update()
    {
        auto code = RunRXMdCt({"/UpdateQDXDriver"});
        return code.value_or(0xFFFFFFFF);
    }
    // A REG_MULTI_SZ setting of a stand-in (strings separated by "\0", as reg.exe takes them).
    void SetList(const std::string& standin, const std::string& name, const std::string& list)
    {
        auto r = Winsim({"reg", "add", kStandins + standin, "/v", name, "/t", "REG_MULTI_SZ", "/d", list, "/f"});
        ASSERT_EQ(r.status, 0) << r.output;
    }
    std::string Query(const std::string& key, const std::string& name)
    {
        return Winsim({"reg", "query", key, "/v", name}).output;
    }
    std::string Journal() { return Winsim({"journal"}).output; }
    bool Exists(const std::string& driver)
    {
        return Winsim({"sc", "qc", driver}).output.find("FAILED 1060:") == std::string::npos;
    }
    // The drivers are there and carry their protected DACL.
    void ExpectProtected(const std::vector<std::string>& drivers)
    {
        for (const auto& driver : drivers)
        {
            EXPECT_TRUE(Exists(driver)) << driver;
            const std::string sddl = Winsim({"sc", "sdshow", driver}).output;
            EXPECT_NE(sddl.find(kProtectedSddl), std::string::npos) << driver << ": " << sddl;
        }
    }
    // The rows of the upload queue's table "warning"; 0 without a database.
    int Warnings()
    {
        const auto path = m_prefix / "drive_c" / "Program Files" / "Korvalenti" / "Brindlex" / "rxclevent.db";
        sqlite3* db = nullptr;
        int count = 0;
        if (std::filesystem::exists(path) &&
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
            sqlite3_exec(
                db, "SELECT count(*) FROM warning",
                [](void* out, int, char** values, char**)
                {
                    *static_cast<int*>(out) = std::atoi(values[0]);
                    return 0;
                },
                &count, nullptr);
        sqlite3_close(db);
        return count;
    }
    // The whole fallback: the updater told, scanning off, the switch-off recorded.
    void ExpectFallback()
    {
        EXPECT_NE(Query(kManagedModeUpdate, "ErrorCode").find("0x1b"), std::string::npos);
        EXPECT_NE(Query(kStreamScan, "Enable").find("REG_DWORD    0x0"), std::string::npos);
        EXPECT_NE(Winsim({"events"}).output.find("id=1023"), std::string::npos);
        EXPECT_EQ(Warnings(), 1);
    }
    void ExpectNoFallback()
    {
        EXPECT_NE(Query(kManagedModeUpdate, "ErrorCode").find("ERROR"), std::string::npos) << "no fallback";
        EXPECT_EQ(Warnings(), 0);
    }
    void AddValue(const std::string& key, const std::string& name, const std::string& type, const std::string& data)
    {
        auto r = Winsim({"reg", "add", key, "/v", name, "/t", type, "/d", data, "/f"});
        ASSERT_EQ(r.status, 0) << r.output;
    }
    // The drivers' own settings, which every road of an update must give back to them.
    void SetDriverSettings()
    {
        SetDword(kLwfParameters, "DebugCtrl", 7);
        AddValue(kLwfParameters, "TraceFilePath", "REG_EXPAND_SZ", "%SystemRoot%\\Temp\\kvlwf.log");
        AddValue(kWfpParameters, "TraceFilePath", "REG_SZ", "C:\\Logs\\kvwfp.log");
    }
    void ExpectDriverSettings()
    {
        const struct
        {
            const char* key;
            const char* name;
            const char* value;
        } kept[] = {{kLwfParameters, "DebugCtrl", "REG_DWORD    0x7"},
                    {kLwfParameters, "TraceFilePath", "REG_EXPAND_SZ    %SystemRoot%\\Temp\\kvlwf.log"},
                    {kWfpParameters, "TraceFilePath", "REG_SZ    C:\\Logs\\kvwfp.log"}};
        for (const auto& value : kept)
        {
            const std::string now = Query(value.key, value.name);
            EXPECT_NE(now.find(value.value), std::string::npos) << value.key << " " << value.name << ": " << now;
        }
    }
};

std::string Hex(uint32_t code)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", code);
    return text;
}

TEST_F(UpdateQDXDriver, ReinstallsBothDrivers)
{
    EXPECT_EQ(Hex(Update()), "0x00000000");
    const std::string journal = Journal();
    for (const char* line : {"kvlwfins.exe\" -u kvlwf ", "kvlwfins.exe\" -i ", "kvwfpins.exe\" -u \"",
                             "kvwfpins.exe\" -i ", "kvPfwIpv6Enable(0, 1) = 0"})
        EXPECT_NE(journal.find(line), std::string::npos) << line << "\n" << journal;
    for (const char* driver : {"kvlwf", "kvwfp"})
        EXPECT_NE(Winsim({"sc", "qc", driver}).output.find("KERNEL_DRIVER"), std::string::npos) << driver;
    ExpectProtected({"kvlwf", "kvwfp"});
    ExpectNoFallback();
}

TEST_F(UpdateQDXDriver, ARestartAskedForByAnyDriverProgramIsReported)
{
    const struct
    {
        const char* program;
        const char* queue;
    } rows[] = {{"kvwfpins.exe", "InstallExitCodes"}, {"kvlwfins.exe", "UninstallExitCodes"}};
    for (const auto& row : rows)
    {
        SetList(row.program, row.queue, "0x20010001");
        EXPECT_EQ(Hex(Update()), "0x0004020E") << row.program << " " << row.queue;
    }
}

TEST_F(UpdateQDXDriver, ASavedTracePathKeepsItsType)
{
    auto r = Winsim({"reg", "add", kLwfParameters, "/v", "TraceFilePath", "/t", "REG_EXPAND_SZ", "/d",
                     "%SystemRoot%\\Temp\\kvlwf.log", "/f"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Hex(Update()), "0x00000000");
    EXPECT_NE(Query(kLwfParameters, "TraceFilePath").find("REG_EXPAND_SZ    %SystemRoot%\\Temp\\kvlwf.log"),
              std::string::npos)
        << Query(kLwfParameters, "TraceFilePath");
}

TEST_F(UpdateQDXDriver, AFailedReinstallFallsBack)
{
    SetList("kvlwfins.exe", "InstallExitCodes", "0xE0000001");
    const auto before = std::chrono::system_clock::now();
    EXPECT_EQ(Hex(Update()), "0x8004021C");
    EXPECT_NE(Query(kManagedModeUpdate, "ErrorCode").find("0x1b"), std::string::npos);
    EXPECT_NE(Query(kStreamScan, "Enable").find("REG_DWORD    0x0"), std::string::npos);

    const std::string stamp = Query(kStreamScan, "LastUpdateTimeOfEnable");
    const size_t at = stamp.find("REG_QWORD    0x");
    ASSERT_NE(at, std::string::npos) << stamp;
    const unsigned long long fileTime = std::stoull(stamp.substr(at + 15), nullptr, 16);
    const long long unixSeconds = static_cast<long long>(fileTime / 10000000ULL) - 11644473600LL;
    const long long runSeconds = std::chrono::duration_cast<std::chrono::seconds>(before.time_since_epoch()).count();
    EXPECT_LE(std::llabs(unixSeconds - runSeconds), 30) << stamp;
}

TEST_F(UpdateQDXDriver, AFailedIpv6SwitchFallsBackBeforeAnyInstall)
{
    SetList("KvPfwApi.dll", "Fail", "kvPfwIpv6Enable");
    EXPECT_EQ(Hex(Update()), "0x8004021C");
    const std::string journal = Journal();
    EXPECT_NE(journal.find("kvlwfins.exe\" -u "), std::string::npos) << journal;
    EXPECT_EQ(journal.find(" -i "), std::string::npos) << journal;
    EXPECT_NE(Query(kManagedModeUpdate, "ErrorCode").find("0x1b"), std::string::npos);
}

// A version the uninstall cannot take a major number from ends the update before any driver
// is touched.
struct RefusedVersion
{
    const char* name;
    const char* version;
    const char* exitCode;
};

void PrintTo(const RefusedVersion& row, std::ostream* out)
{
    *out << row.name;
}

class UpdateQDXDriverRefusedVersion : public UpdateQDXDriver,
                                      public ::testing::WithParamInterface<RefusedVersion>
{
};

TEST_P(UpdateQDXDriverRefusedVersion, TouchesNoDriver)
{
    auto r = Winsim({"reg", "add", "HKLM\\Software\\Korvalenti\\Brindlex", "/v", "Version", "/t", "REG_SZ",
                     "/d", GetParam().version, "/f"});
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(Hex(Update()), GetParam().exitCode);
    const std::string journal = Journal();
    EXPECT_EQ(journal.find("ins.exe: ran"), std::string::npos) << journal;
    ExpectProtected({"kvlwf", "kvwfp"});
    ExpectNoFallback();
}

// A major number too long for a driver program's command line (the WFP driver's is the longer).
const std::string kTooLongVersion = std::string(32620, '2') + ".0";

INSTANTIATE_TEST_SUITE_P(, UpdateQDXDriverRefusedVersion,
                         ::testing::Values(RefusedVersion{"Empty", "", "0x80040201"},
                                           RefusedVersion{"TooLongForACommandLine", kTooLongVersion.c_str(), "0x80040201"},
                                           RefusedVersion{"NoMajorNumber", ".5", "0x80040204"},
                                           RefusedVersion{"Blank", "2 .0", "0x80040201"},
                                           RefusedVersion{"Quote", "\"2\".0", "0x80040201"},
                                           RefusedVersion{"Backslash", "1\\2.0", "0x80040201"}),
                         [](const auto& info) { return std::string(info.param.name); });

// An uninstall that fails after removing one of the drivers leaves the machine without it:
// the fallback reports it, and the driver that stays is protected again.
struct PartlyRemoved
{
    const char* name;
    const char* program; // whose uninstall fails
    const char* exitCode;
    const char* stays;
    const char* removed;
};

void PrintTo(const PartlyRemoved& row, std::ostream* out)
{
    *out << row.name;
}

class UpdateQDXDriverPartlyRemoved : public UpdateQDXDriver,
                                     public ::testing::WithParamInterface<PartlyRemoved>
{
};

TEST_P(UpdateQDXDriverPartlyRemoved, FallsBack)
{
    SetList(GetParam().program, "UninstallExitCodes", GetParam().exitCode);
    EXPECT_EQ(Hex(Update()), "0x8004021C");
    EXPECT_EQ(Journal().find(" -i "), std::string::npos) << "nothing is installed";
    ExpectProtected({GetParam().stays});
    EXPECT_FALSE(Exists(GetParam().removed));
    ExpectFallback();
}

INSTANTIATE_TEST_SUITE_P(
    , UpdateQDXDriverPartlyRemoved,
    ::testing::Values(PartlyRemoved{"LwfDenied", "kvlwfins.exe", "0xE0000005", "kvlwf", "kvwfp"},
                      PartlyRemoved{"LwfNeedsARestartFirst", "kvlwfins.exe", "0xA0010400", "kvlwf", "kvwfp"},
                      PartlyRemoved{"WfpFails", "kvwfpins.exe", "0xE0000001", "kvwfp", "kvlwf"}),
    [](const auto& info) { return std::string(info.param.name); });

// A run that ends with a driver removed, by a failure, leaves the drivers' settings saved; the
// next run installs the drivers with them, not with what their keys hold by then.
TEST_F(UpdateQDXDriver, TheDriversSettingsSurviveARunThatEndsWithADriverRemoved)
{
    SetDriverSettings();
    const auto wfpProgram = m_prefix / "drive_c" / "Program Files" / "Korvalenti" / "Brindlex" / "Drivers" / "kvwfpins.exe";
    const auto wfpAway = wfpProgram.string() + ".away";
    const struct
    {
        const char* name;
        std::function<void()> fail, mend;
    } roads[] = {
        {"the IPv6 switch fails", [&] { SetList("KvPfwApi.dll", "Fail", "kvPfwIpv6Enable"); },
         [&] { SetList("KvPfwApi.dll", "Fail", "none"); }},
        {"one driver's uninstall fails", [&] { SetList("kvlwfins.exe", "UninstallExitCodes", "0xE0000005"); }, [] {}},
        {"a driver program is missing", [&] { std::filesystem::rename(wfpProgram, wfpAway); },
         [&] { std::filesystem::rename(wfpAway, wfpProgram); }},
    };
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.name);
        road.fail();
        EXPECT_EQ(Hex(Update()), "0x8004021C");
        road.mend();
        EXPECT_EQ(Hex(Update()), "0x00000000");
        ExpectProtected({"kvlwf", "kvwfp"});
        ExpectDriverSettings();
    }
}

// The program killed while a driver program removes a driver: the next run installs the
// drivers with the settings saved before the first removal.
TEST_F(UpdateQDXDriver, TheDriversSettingsSurviveARunKilledWhileADriverIsRemoved)
{
    SetDriverSettings();
    SetDword(kStandins + std::string("kvlwfins.exe"), "UninstallDelaySeconds", 3);
    std::string killedRun;
    std::thread run([&] {
        killedRun = Winsim({"run", std::string(kProductFolder) + "RXMdCt.exe", "/UpdateQDXDriver"}).output;
    });
    int program = 0;
    for (int i = 0; i < 300 && !(ProcessOf("kvlwfins.exe") && (program = ProcessOf("RXMdCt.exe"))); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_NE(program, 0) << "the driver program never ran";
    if (program)
        kill(program, SIGKILL);
    run.join();
    EXPECT_EQ(killedRun.find("exit code 0x00000000"), std::string::npos) << killedRun;
    for (int i = 0; i < 300 && ProcessOf("kvlwfins.exe"); ++i) // the driver program ends its work
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    DeleteValue(kStandins + std::string("kvlwfins.exe"), "UninstallDelaySeconds");
    ASSERT_FALSE(Exists("kvlwf")) << "removed by the program of the killed run";

    EXPECT_EQ(Hex(Update()), "0x00000000");
    ExpectProtected({"kvlwf", "kvwfp"});
    ExpectDriverSettings();
}

// The mark beside the saved settings says "owed" exactly while a driver may be gone: a run
// that ends with every driver still installed clears it, and a resumed run takes the saved
// settings only for a driver that is gone. Between the two runs the administrator changes the
// settings of each driver still installed; the rerun keeps those changes.
TEST_F(UpdateQDXDriver, ASavedSettingIsInstalledOnlyForADriverThatIsGone)
{
    const auto drivers = m_prefix / "drive_c" / "Program Files" / "Korvalenti" / "Brindlex" / "Drivers";
    const struct
    {
        const char* name;
        bool xp;
        std::function<void()> fail, mend;
        const char* exitCode;
        const char* mark; // the mark after the failing run
        std::vector<const char*> changed; // drivers still installed, whose settings change in between
    } roads[] = {
        {"both uninstalls denied", false,
         [&] {
             SetList("kvlwfins.exe", "UninstallExitCodes", "0xE0000005");
             SetList("kvwfpins.exe", "UninstallExitCodes", "0xE0000005");
         },
         [] {}, "0x80040201", "0x0", {"kvlwf", "kvwfp"}},
        {"the WFP program missing", false,
         [&] { std::filesystem::rename(drivers / "kvwfpins.exe", drivers / "kvwfpins.away"); },
         [&] { std::filesystem::rename(drivers / "kvwfpins.away", drivers / "kvwfpins.exe"); }, "0x8004021C", "0x1",
         {"kvwfp"}},
        {"before 6.0, the uninstall denied", true, [&] { SetList("jxdi.exe", "UninstallExitCodes", "0xE0000001"); },
         [] {}, "0x80040201", "0x0", {"KvCfw"}},
        {"before 6.0, a restart needed first", true, [&] { SetList("jxdi.exe", "UninstallExitCodes", "0xA0010400"); },
         [] {}, "0x80040201", "0x0", {"KvCfw"}},
        {"before 6.0, the OEM copy in the way", true,
         [&] { SetList("jxdi.exe", "UninstallExitCodes", "0xA0010100"); }, [] {}, "0x80040201", "0x0", {"KvCfw"}},
        {"before 6.0, the program missing", true,
         [&] { std::filesystem::rename(drivers / "jxdi.exe", drivers / "jxdi.away"); },
         [&] { std::filesystem::rename(drivers / "jxdi.away", drivers / "jxdi.exe"); }, "0x80070002", "0x0", {"KvCfw"}},
    };
    const std::map<std::string, std::string> keys = {
        {"kvlwf", kLwfParameters}, {"kvwfp", kWfpParameters}, {"KvCfw", kCfwParameters}};
    bool xp = false; // the roads before Windows 6.0 come last
    for (const auto& road : roads)
    {
        SCOPED_TRACE(road.name);
        if (road.xp && !xp)
        {
            // The machine before Windows 6.0, with its driver installed by a first update.
            ASSERT_EQ(Winsim({"init", "--os", "XP"}).status, 0);
            ASSERT_EQ(Hex(Update()), "0x00000000");
            xp = true;
        }
        if (road.xp)
        {
            SetDword(kCfwParameters, "MaxSessionCount", 4096);
            SetDword(kCfwParameters, "DebugCtrl", 7);
        }
        else
        {
            SetDriverSettings();
        }
        road.fail();
        EXPECT_EQ(Hex(Update()), road.exitCode);
        EXPECT_NE(Query(kDriverBackup, "RestorePending").find(std::string("REG_DWORD    ") + road.mark),
                  std::string::npos)
            << Query(kDriverBackup, "RestorePending");
        road.mend();
        for (const char* program : {"kvlwfins.exe", "kvwfpins.exe", "jxdi.exe"})
            Winsim({"reg", "delete", kStandins + std::string(program), "/v", "UninstallExitCodes", "/f"});
        for (const char* driver : road.changed)
        {
            SetDword(keys.at(driver), "DebugCtrl", 9);
            AddValue(keys.at(driver), "TraceFilePath", "REG_SZ", "C:\\new.log");
            if (road.xp)
                SetDword(kCfwParameters, "MaxSessionCount", 8192);
        }

        EXPECT_EQ(Hex(Update()), "0x00000000");
        for (const char* driver : road.changed)
        {
            SCOPED_TRACE(driver);
            EXPECT_NE(Query(keys.at(driver), "DebugCtrl").find("REG_DWORD    0x9"), std::string::npos);
            EXPECT_NE(Query(keys.at(driver), "TraceFilePath").find("REG_SZ    C:\\new.log"), std::string::npos);
        }
        if (road.xp)
        {
            EXPECT_NE(Query(kCfwParameters, "MaxSessionCount").find("0x2000"), std::string::npos);
        }
        else if (road.changed.size() == 1) // kvlwf was gone: its saved settings came back
        {
            EXPECT_NE(Query(kLwfParameters, "TraceFilePath").find("REG_EXPAND_SZ    %SystemRoot%\\Temp\\kvlwf.log"),
                      std::string::npos);
        }
        EXPECT_NE(Query(kDriverBackup, "RestorePending").find("REG_DWORD    0x0"), std::string::npos);
        ExpectProtected(road.xp ? std::vector<std::string>{"KvCfw"} : std::vector<std::string>{"kvlwf", "kvwfp"});
    }
}

// A mark whose saved settings of a driver that is gone are missing installs that driver with
// the defaults, and says so; a mark that is not a number never blocks an update: it counts as
// owed while saved settings exist.
TEST_F(UpdateQDXDriver, ADamagedBackupNeverBlocksAnUpdate)
{
    EnableDebugLog();
    SetDriverSettings();
    SetList("KvPfwApi.dll", "Fail", "kvPfwIpv6Enable");
    EXPECT_EQ(Hex(Update()), "0x8004021C");
    SetList("KvPfwApi.dll", "Fail", "none");
    ASSERT_EQ(Winsim({"reg", "delete", std::string(kDriverBackup) + "\\kvwfp", "/f"}).status, 0);
    AddValue(kDriverBackup, "RestorePending", "REG_SZ", "1");

    EXPECT_EQ(Hex(Update()), "0x00000000");
    EXPECT_NE(Query(kLwfParameters, "DebugCtrl").find("REG_DWORD    0x7"), std::string::npos);
    EXPECT_EQ(Query(kWfpParameters, "TraceFilePath").find("kvwfp.log"), std::string::npos)
        << "the default: " << Query(kWfpParameters, "TraceFilePath");
    const std::string log = DebugLog();
    EXPECT_NE(log.find("the mark is not a number, it is taken as set."), std::string::npos);
    EXPECT_NE(log.find("nothing was saved for the driver, it is installed with the defaults. [kvwfp]"),
              std::string::npos);

    // Nothing saved at all: the damaged mark counts as clear.
    ASSERT_EQ(Winsim({"reg", "delete", kDriverBackup, "/f"}).status, 0);
    AddValue(kDriverBackup, "RestorePending", "REG_BINARY", "01");
    SetDword(kLwfParameters, "DebugCtrl", 9);
    EXPECT_EQ(Hex(Update()), "0x00000000");
    EXPECT_NE(Query(kLwfParameters, "DebugCtrl").find("REG_DWORD    0x9"), std::string::npos);
}

// Before Windows 6.0: the session counts of a reinstall that failed are installed by the next.
TEST_F(UpdateQDXDriver, BeforeWindows6AFailedReinstallKeepsTheSessionCounts)
{
    ASSERT_EQ(Winsim({"init", "--os", "XP"}).status, 0);
    SetDword(kCfwParameters, "MaxBootSessionCount", 4096);
    SetDword(kCfwParameters, "MaxSessionCount", 8192);
    SetList("jxdi.exe", "InstallExitCodes", "0xE0000001");
    EXPECT_EQ(Hex(Update()), "0x8004021C");
    EXPECT_EQ(Hex(Update()), "0x00000000");
    EXPECT_NE(Query(kCfwParameters, "MaxBootSessionCount").find("0x1000"), std::string::npos);
    EXPECT_NE(Query(kCfwParameters, "MaxSessionCount").find("0x2000"), std::string::npos);
}

// A driver whose DACL holds an entry the rewrite does not build (a callback ACE denying
// Everyone the start) has its protection lifted all the same, with that entry kept in its
// place: while the drivers stay (their uninstalls failed) the denial is still in its DACL,
// and the update completes once the uninstalls work.
TEST_F(UpdateQDXDriver, ADaclEntryTheRewriteDoesNotBuildIsKeptAndTheUpdateCompletes)
{
    std::string sddl = Winsim({"sc", "sdshow", "kvwfp"}).output;
    sddl = sddl.substr(sddl.find("D:"));
    sddl = sddl.substr(0, sddl.find_first_of("\r\n"));
    auto r = Run("e2e_service_dacl", {"kvwfp", sddl, "0x10"});
    ASSERT_EQ(r.status, 0) << r.output;
    ASSERT_NE(Winsim({"sc", "sdshow", "kvwfp"}).output.find("(;;RP;;;WD)"), std::string::npos);

    for (const char* program : {"kvlwfins.exe", "kvwfpins.exe"})
        SetList(program, "UninstallExitCodes", "0xE0000005");
    EXPECT_EQ(Hex(Update()), "0x80040201");
    const std::string after = Winsim({"sc", "sdshow", "kvwfp"}).output;
    EXPECT_NE(after.find("(;;RP;;;WD)"), std::string::npos) << "the denial is kept: " << after;
    EXPECT_TRUE(Exists("kvlwf"));

    for (const std::string program : {"kvlwfins.exe", "kvwfpins.exe"})
        ASSERT_EQ(Winsim({"reg", "delete", kStandins + program, "/v", "UninstallExitCodes", "/f"}).status, 0);
    EXPECT_EQ(Hex(Update()), "0x00000000");
    ExpectProtected({"kvlwf", "kvwfp"});
    ExpectNoFallback();
}

// A run killed while it held the action mutex leaves it abandoned, kept by another process
// that has it open: the next update owns it all the same and goes on.
TEST_F(UpdateQDXDriver, AnAbandonedActionMutexIsOwnedAndTheUpdateGoesOn)
{
    const std::string mutex = "Global\\RX_MUTEXNAME_SERVICE_SECURITY_KVPFW";
    rxtest::BackgroundTool owner(BinDir(), m_prefix, {"hold", "mutex", mutex});
    ASSERT_EQ(owner.Line(), "holding mutex " + mutex);
    rxtest::BackgroundTool other(BinDir(), m_prefix, {"hold", "mutex", mutex});
    ASSERT_EQ(other.Line(), "holding mutex " + mutex + " (existed)");
    owner.End(SIGKILL);
    EXPECT_EQ(Hex(Update()), "0x00000000");
    ExpectProtected({"kvlwf", "kvwfp"});
    ExpectNoFallback();
}

TEST_F(UpdateQDXDriver, BeforeWindows6TheCfwDriverIsReinstalled)
{
    ASSERT_EQ(Winsim({"init", "--os", "XP"}).status, 0);
    EXPECT_EQ(Hex(Update()), "0x00000000");
    const std::string journal = Journal();
    EXPECT_NE(journal.find("jxdi.exe\" -u kv_cfw Software\\Korvalenti\\Brindlex\\2\\RXSrv\\Firewall InfNameOfCfw"),
              std::string::npos)
        << journal;
    EXPECT_NE(journal.find("jxdi.exe\" -i \"C:\\Program Files\\Korvalenti\\Brindlex\\Drivers\\kv_cfw.inf\""),
              std::string::npos)
        << journal;
    EXPECT_EQ(journal.find("kvlwfins.exe: ran"), std::string::npos) << journal;
    EXPECT_NE(Query("HKLM\\System\\CurrentControlSet\\Services\\KvCfw\\Parameters", "MaxSessionCount").find("0x800"),
              std::string::npos);
}
} // namespace
