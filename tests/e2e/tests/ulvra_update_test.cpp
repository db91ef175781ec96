// The verb UpdateULVRADriver on a provisioned machine: the engine's settings backed up, its
// services reinstalled through the stand-in setup library, the settings restored and the
// engine started; each step failing in turn, with the state it leaves.
#include "product_fixture.h"

#include <filesystem>
#include <sstream>

namespace
{
constexpr const char* kUlvra = "HKLM\\SOFTWARE\\Korvalenti\\ULVRA";
constexpr const char* kBackup = "HKLM\\Software\\Korvalenti\\Brindlex\\2\\RXSrv\\UlvraManager\\Backup";
constexpr const char* kServices = "HKLM\\SYSTEM\\CurrentControlSet\\Services\\";
constexpr const char* kEngineServices[] = {"KVBMServer", "kvcomm", "kvactmon", "kvevtmgr"};

class UlvraUpdate : public rxtest::ProductTest
{
protected:
    void ExpectExit(uint32_t expected)
    {
        EXPECT_EQ(rxtest::Hex(RunRXMdCt({"/UpdateULVRADriver"})), rxtest::Hex(expected));
    }
    // The setup library's exports listed by one of its settings ("Fail", "KillAfter").
    void Behave(const std::string& setting, const std::string& exportName)
    {
        auto r = Winsim({"reg", "add", "HKLM\\Software\\WinSim\\Standins\\kvengdrv.dll", "/v", setting, "/t",
                         "REG_MULTI_SZ", "/d", exportName, "/f"});
        ASSERT_EQ(r.status, 0) << r.output;
    }
    void Fail(const std::string& exportName) { Behave("Fail", exportName); }
    // Sets the DACL of an HKLM key through a program of the machine.
    void SetKeyDacl(const std::string& key, const std::string& sddl)
    {
        auto r = Run("e2e_key_security", {key, sddl});
        ASSERT_EQ(r.status, 0) << key << " " << sddl << ": " << r.output;
    }
    // A key's values and subkeys as `reg query /s` prints them, the key names cut off, so
    // that an engine key and its backup compare equal; empty when the key is missing.
    std::string Tree(const std::string& key)
    {
        auto r = Winsim({"reg", "query", key, "/s"});
        if (r.status != 0)
            return "";
        std::istringstream in(r.output);
        std::string text;
        for (std::string line; std::getline(in, line);)
            text += line.rfind("HKEY_LOCAL_MACHINE\\", 0) == 0 ? "[" + line.substr(19 + key.size() - 5) + "]\n"
                                                              : line + "\n";
        return text;
    }
    std::string Parameters(const std::string& service) { return Tree(kServices + service + "\\Parameters"); }
    std::string Backup(const std::string& row) { return Tree(std::string(kBackup) + "\\" + row); }
    // The setup library's calls, by export name, in order.
    std::vector<std::string> Calls()
    {
        std::vector<std::string> calls;
        std::istringstream in(Winsim({"journal"}).output);
        for (std::string line; std::getline(in, line);)
            if (size_t at = line.find(" kvengdrv.dll: KVAV_"); at != std::string::npos)
                calls.push_back(line.substr(at + 15, line.find('(', at) - at - 15));
        return calls;
    }
    bool ServiceExists(const std::string& name) { return Winsim({"sc", "qc", name}).status == 0; }
    void SetUpSettings()
    {
        for (const char* name : kEngineServices)
            m_parameters.push_back(Parameters(name));
        m_ulvra = Tree(kUlvra);
        ASSERT_NE(m_ulvra.find("REG_EXPAND_SZ"), std::string::npos) << "provisioned with every type";
    }
    // Every line of the provisioned settings is in the tree.
    static void ExpectHolds(const std::string& tree, const std::string& settings)
    {
        std::istringstream lines(settings);
        for (std::string line; std::getline(lines, line);)
            EXPECT_NE(tree.find(line), std::string::npos) << line << "\n" << tree;
    }
    // The engine keys hold the fresh install's values and none of the provisioned ones that
    // an install writes otherwise.
    void ExpectOnlyFreshParameters()
    {
        for (const char* name : kEngineServices)
        {
            SCOPED_TRACE(name);
            const std::string now = Parameters(name);
            EXPECT_NE(now.find("FreshInstall    REG_DWORD    0x1"), std::string::npos) << now;
            EXPECT_EQ(now.find("Cookie"), std::string::npos) << now;
        }
    }
    // The provisioned values came back; the install's own values stay beside them.
    void ExpectSettingsKept()
    {
        EXPECT_EQ(Tree(kUlvra), m_ulvra);
        for (size_t i = 0; i < std::size(kEngineServices); ++i)
        {
            SCOPED_TRACE(kEngineServices[i]);
            const std::string now = Parameters(kEngineServices[i]);
            EXPECT_NE(now.find("FreshInstall    REG_DWORD    0x1"), std::string::npos) << now;
            ExpectHolds(now, m_parameters[i]);
        }
    }

    std::vector<std::string> m_parameters;
    std::string m_ulvra;
};

TEST_F(UlvraUpdate, TheEngineIsReinstalledWithItsSettingsKept)
{
    SetUpSettings();
    // A backup left over from an earlier run goes before the new copy.
    auto r = Winsim({"reg", "add", std::string(kBackup) + "\\kvcomm\\Parameters", "/v", "Stale", "/t", "REG_SZ", "/d",
                     "old", "/f"});
    ASSERT_EQ(r.status, 0) << r.output;
    ExpectExit(0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"KVAV_Configure", "KVAV_QueryServiceInformation",
                                                 "KVAV_StopService", "KVAV_UnInstallServiceEx", "KVAV_SetKvBmSrvPath",
                                                 "KVAV_Configure", "KVAV_InstallServiceEx", "KVAV_StartServiceEx"}));
    ExpectSettingsKept();
    EXPECT_EQ(Backup("ULVRA"), m_ulvra) << "the backup keys stay";
    EXPECT_EQ(Backup("kvcomm\\Parameters"), m_parameters[1]) << "the stale value is gone";
    EXPECT_NE(Winsim({"sc", "query", "KVBMServer"}).output.find("RUNNING"), std::string::npos);
}

TEST_F(UlvraUpdate, WithoutAnEngineServiceNothingIsStoppedOrUninstalled)
{
    EnableDebugLog();
    for (const char* name : kEngineServices)
        ASSERT_EQ(Winsim({"sc", "delete", name}).status, 0) << name;
    ExpectExit(0);
    EXPECT_NE(DebugLog().find("CULVRAServiceController::UninstallService() - no service installed. [0x00040202]"),
              std::string::npos);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"KVAV_Configure", "KVAV_QueryServiceInformation",
                                                 "KVAV_SetKvBmSrvPath", "KVAV_Configure", "KVAV_InstallServiceEx",
                                                 "KVAV_StartServiceEx"}));
    for (const char* name : kEngineServices)
        EXPECT_TRUE(ServiceExists(name)) << name;
    EXPECT_EQ(Backup("KVBMServer\\Parameters"), "") << "a missing engine key leaves no backup";
}

TEST_F(UlvraUpdate, EachStepThatFailsGivesItsExitCodeAndLeavesItsState)
{
    SetUpSettings();
    struct Case
    {
        const char* failing;
        uint32_t exitCode;
        bool installed; // the engine's service exists afterwards
    } cases[] = {
        {"KVAV_Configure", 0x80040201, true},         // the uninstall's first step
        {"KVAV_UnInstallServiceEx", 0x80040201, true},
        {"KVAV_StartServiceEx", 0x0004020E, true},
        {"KVAV_InstallServiceEx", 0x8004021C, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.failing);
        Fail(c.failing);
        ExpectExit(c.exitCode);
        EXPECT_EQ(ServiceExists("KVBMServer"), c.installed);
        ExpectHolds(Backup("kvcomm\\Parameters"), m_parameters[1]); // the backup holds the settings
    }
    EXPECT_EQ(Parameters("kvcomm"), "") << "uninstalled, not installed again";

    // The run after the failed install keeps the backup of the keys the uninstall removed.
    Fail("none");
    ExpectExit(0);
    ExpectSettingsKept();
}

TEST_F(UlvraUpdate, WithoutTheSetupLibraryNothingIsTouched)
{
    std::filesystem::remove(m_prefix / "drive_c" / "Program Files" / "Korvalenti" / "Brindlex" / "kvengdrv.dll");
    ExpectExit(0x80040201);
    EXPECT_EQ(Tree(kBackup), "");
    EXPECT_TRUE(ServiceExists("KVBMServer"));
}

// A run that ends before anything the backup protects may be gone owes no restore: the
// next run backs up what the engine keys hold then, a setting changed in between included.
TEST_F(UlvraUpdate, ARunThatEndsBeforeTheUninstallOwesNoRestore)
{
    for (const char* failing : {"KVAV_Configure", "KVAV_UnInstallServiceEx"})
    {
        SCOPED_TRACE(failing);
        Fail(failing);
        ExpectExit(0x80040201);
        EXPECT_TRUE(ServiceExists("KVBMServer"));
        EXPECT_EQ(Winsim({"reg", "query", kBackup, "/v", "RestorePending"}).output.find("0x1"), std::string::npos);
        SetDword(kServices + std::string("kvcomm\\Parameters"), "LogLevel", 9);
        Fail("none");
        ExpectExit(0);
        EXPECT_NE(Parameters("kvcomm").find("LogLevel    REG_DWORD    0x9"), std::string::npos) << Parameters("kvcomm");
    }
}

// An uninstall that fails after it removed some of the engine's services owes the restore,
// whether their keys went at once (stopped services) or go only once the services stop
// (running ones, only marked for deletion): the next run restores the backup.
TEST_F(UlvraUpdate, AnUninstallThatRemovedAServiceOwesTheRestore)
{
    const std::string dacl = Winsim({"sc", "sdshow", "kvevtmgr"}).output;
    const std::string sddl = dacl.substr(dacl.find("D:"), dacl.find_first_of("\r\n", dacl.find("D:")) - dacl.find("D:"));
    for (bool running : {false, true})
    {
        SCOPED_TRACE(running ? "the services run" : "the services are stopped");
        SetDword(kServices + std::string("kvcomm\\Parameters"), "LogLevel", 9);
        if (running)
        {
            for (const char* name : {"KVBMServer", "kvcomm", "kvactmon"})
            {
                Winsim({"sc", "start", name}); // the engine's program runs already after an update
                auto running = [&] { return Winsim({"sc", "query", name}).output.find("RUNNING") != std::string::npos; };
                for (int i = 0; i < 500 && !running(); ++i) // start pending for a moment
                {
                }
                ASSERT_TRUE(running()) << name;
            }
            Fail("KVAV_StopService");
        }
        // kvevtmgr, the last to go, cannot be deleted.
        ASSERT_EQ(Winsim({"sc", "sdset", "kvevtmgr", "D:(A;;CCLCSWRPWPDTLOCRRCWDWO;;;BA)(A;;CCLCSWRPWPDTLOCRRCWDWO;;;SY)"})
                      .status,
                  0);
        ExpectExit(0x80040201);
        EXPECT_NE(Winsim({"reg", "query", kBackup, "/v", "RestorePending"}).output.find("0x1"), std::string::npos);
        for (const char* name : {"KVBMServer", "kvcomm", "kvactmon"})
            Winsim({"sc", "stop", name}); // a service marked for deletion goes with its key once stopped
        EXPECT_EQ(Parameters("kvcomm"), "");
        ASSERT_EQ(Winsim({"sc", "sdset", "kvevtmgr", sddl}).status, 0);
        Fail("none");

        ExpectExit(0);
        EXPECT_NE(Parameters("kvcomm").find("LogLevel    REG_DWORD    0x9"), std::string::npos) << Parameters("kvcomm");
        EXPECT_NE(Winsim({"reg", "query", kBackup, "/v", "RestorePending"}).output.find("0x0"), std::string::npos);
    }
}

// A marker that is not a number never blocks an update: it counts as owed while a backup
// exists (the backup may be the only copy) and as clear without one.
TEST_F(UlvraUpdate, ADamagedMarkerNeverBlocksAnUpdate)
{
    SetUpSettings();
    Fail("KVAV_InstallServiceEx");
    ExpectExit(0x8004021C);
    Fail("none");
    auto damage = [&] {
        auto r = Winsim({"reg", "add", kBackup, "/v", "RestorePending", "/t", "REG_SZ", "/d", "1", "/f"});
        ASSERT_EQ(r.status, 0) << r.output;
    };
    damage();
    ExpectExit(0);
    ExpectSettingsKept();

    ASSERT_EQ(Winsim({"reg", "delete", kBackup, "/f"}).status, 0);
    damage();
    SetDword(kServices + std::string("kvcomm\\Parameters"), "LogLevel", 9);
    ExpectExit(0);
    EXPECT_NE(Parameters("kvcomm").find("LogLevel    REG_DWORD    0x9"), std::string::npos) << Parameters("kvcomm");
}

// A query that fails says nothing about the service: the update ends before anything is
// changed, and only the query's own "none installed" goes on to the install.
TEST_F(UlvraUpdate, AFailedServiceQueryEndsTheUpdate)
{
    SetUpSettings();
    Fail("KVAV_QueryServiceInformation");
    ExpectExit(0x80040201);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"KVAV_Configure", "KVAV_QueryServiceInformation"}));
    EXPECT_EQ(Parameters("kvcomm"), m_parameters[1]);
    EXPECT_EQ(Winsim({"reg", "query", kBackup, "/v", "RestorePending"}).output.find("0x1"), std::string::npos);
}

// Names as long as Windows allows them (a value name of 297 characters, a key name of 255) are
// backed up and restored like any other, here into an engine key that went in between.
TEST_F(UlvraUpdate, NamesAsLongAsWindowsAllowsAreKept)
{
    const std::string value = "C:\\Program Files\\" + std::string(280, 'p');
    SetDword(kUlvra, value, 1);
    const std::string key = std::string(kUlvra) + "\\" + std::string(255, 'k');
    auto r = Winsim({"reg", "add", key, "/v", "Rule", "/t", "REG_SZ", "/d", "kept", "/f"});
    ASSERT_EQ(r.status, 0) << r.output;
    SetUpSettings();
    ASSERT_NE(m_ulvra.find(value), std::string::npos) << m_ulvra;

    Fail("KVAV_InstallServiceEx");
    ExpectExit(0x8004021C);
    EXPECT_EQ(Backup("ULVRA"), m_ulvra);
    ASSERT_EQ(Winsim({"reg", "delete", kUlvra, "/f"}).status, 0);
    Fail("none");
    ExpectExit(0);
    EXPECT_EQ(Tree(kUlvra), m_ulvra);
}

// A running engine whose stop fails: the uninstall goes on and only marks the engine's service
// for deletion, so the install fails; the next run, with the engine stopping, recovers the
// settings from the backup.
TEST_F(UlvraUpdate, AStopThatFailsIsOnlyLoggedAndTheNextRunRecovers)
{
    SetUpSettings();
    ASSERT_EQ(Winsim({"sc", "start", "KVBMServer"}).status, 0);
    Fail("KVAV_StopService");
    ExpectExit(0x8004021C);
    EXPECT_NE(Winsim({"journal"}).output.find("cannot create KVBMServer: 1072"), std::string::npos);
    Fail("none");
    ExpectExit(0);
    ExpectSettingsKept();
    EXPECT_NE(Winsim({"sc", "query", "KVBMServer"}).output.find("RUNNING"), std::string::npos);
}

// The backup is the only copy of the settings from the uninstall until the restore has
// completed: a run that ended anywhere in between, by a failure or killed, leaves it marked
// unrestored, and the next run keeps it whole and restores from it.
TEST_F(UlvraUpdate, ARestoreThatFailedIsCompletedByTheNextRun)
{
    SetUpSettings();
    const std::string ulvra = "SOFTWARE\\Korvalenti\\ULVRA";
    SetKeyDacl(ulvra, "D:(A;;KR;;;WD)(A;;0x40000;;;BA)"); // read only; the DACL can be given back
    ExpectExit(0x80040201);
    ExpectOnlyFreshParameters();
    SetKeyDacl(ulvra, "D:(A;;KA;;;WD)");
    ExpectExit(0);
    ExpectSettingsKept();
    for (size_t i = 0; i < std::size(kEngineServices); ++i)
        ExpectHolds(Backup(kEngineServices[i] + std::string("\\Parameters")), m_parameters[i]);
}

TEST_F(UlvraUpdate, ARunKilledOnTheWayIsCompletedByTheNextRun)
{
    SetUpSettings();
    struct Case
    {
        const char* killed; // the export after which, or inside which, the run is killed
        bool inside;
        bool freshOnly; // the engine keys hold only the fresh install's values afterwards
    } cases[] = {
        // First, while the services are as provisioned: cut off with two of four deleted.
        {"KVAV_UnInstallServiceEx", true, false},
        {"KVAV_QueryServiceInformation", false, false}, // backed up, nothing uninstalled yet
        {"KVAV_UnInstallServiceEx", false, false},      // uninstalled
        {"KVAV_InstallServiceEx", false, true},         // installed, not restored
    };
    SetDword("HKLM\\Software\\WinSim\\Standins\\kvengdrv.dll", "KillInsideAfter", 2);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.inside ? "inside " : "after ") + c.killed);
        Behave(c.inside ? "KillInside" : "KillAfter", c.killed);
        ExpectExit(9);
        if (c.freshOnly)
            ExpectOnlyFreshParameters();
        Behave(c.inside ? "KillInside" : "KillAfter", "none");
        ExpectExit(0);
        ExpectSettingsKept();
        for (const char* name : kEngineServices) // each installed afresh
            EXPECT_NE(Winsim({"sc", "qc", name}).output.find(std::string("DISPLAY_NAME       : ") + name + "\n"),
                      std::string::npos)
                << Winsim({"sc", "qc", name}).output;
    }
}

// The program killed inside the uninstall, with the last engine service marked for deletion
// and its handle still open: the handle closes with the process, so the deletion completes and
// the next run installs the engine again.
TEST_F(UlvraUpdate, AServiceMarkedForDeletionByAKilledRunGoesWithIt)
{
    SetUpSettings();
    Behave("KillInside", "KVAV_UnInstallServiceEx");
    ExpectExit(9);
    Behave("KillInside", "none");
    ExpectExit(0);
    ExpectSettingsKept();
    EXPECT_TRUE(ServiceExists("kvevtmgr"));
}

// Once a run has restored its backup, the engine keys are the settings again: the next run
// backs up what they hold, and a key removed since is not brought back from the old backup.
TEST_F(UlvraUpdate, AFinishedRunsBackupIsReplacedByTheNext)
{
    SetUpSettings();
    ExpectExit(0);
    ASSERT_EQ(Winsim({"reg", "delete", std::string(kServices) + "kvactmon\\Parameters", "/f"}).status, 0);
    ExpectExit(0);
    EXPECT_EQ(Backup("kvactmon\\Parameters"), "");
    const std::string kvactmon = Parameters("kvactmon");
    EXPECT_NE(kvactmon.find("FreshInstall"), std::string::npos) << kvactmon;
    EXPECT_EQ(kvactmon.find("Cookie"), std::string::npos) << kvactmon;
    ExpectHolds(Parameters("kvcomm"), m_parameters[1]);
}

// An engine service that is missing is only left out of the uninstall, and installed again.
TEST_F(UlvraUpdate, AMissingEngineServiceIsInstalledAgain)
{
    ASSERT_EQ(Winsim({"sc", "delete", "kvactmon"}).status, 0);
    ExpectExit(0);
    EXPECT_TRUE(ServiceExists("kvactmon"));
}

// Without an installation folder the machine is not set up: nothing is loaded or touched.
TEST_F(UlvraUpdate, WithoutAnInstallationFolderNothingIsDone)
{
    const std::string before = Winsim({"sc", "qc", "KVBMServer"}).output;
    ASSERT_EQ(Winsim({"reg", "delete", "HKLM\\Software\\Korvalenti\\Brindlex", "/v", "InstalledFolder", "/f"}).status,
              0);
    ExpectExit(0x80040204);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ(Winsim({"sc", "qc", "KVBMServer"}).output, before);
    EXPECT_EQ(Tree(kBackup), "");
}
} // namespace
