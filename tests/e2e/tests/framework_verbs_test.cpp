// The verbs Start and Stop on a provisioned machine whose clock runs fast, so that the
// twelve-minute stop waits and the start waits pass in seconds: the services they start and
// stop, the engine's exclusion as the stand-in client library journals it, and the exit codes.
#include "product_fixture.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <regex>
#include <sstream>
#include <thread>

namespace
{
constexpr const char* kUlvraKey = "HKLM\\Software\\Korvalenti\\Brindlex\\2\\RXSrv\\ULVRA";
constexpr const char* kStandins = "HKLM\\Software\\WinSim\\Standins\\";

class FrameworkVerbs : public rxtest::ProductTest
{
protected:
    void SetUp() override
    {
        ProductTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        SetDword("HKLM\\Software\\WinSim", "ClockRate", 200);
        // A service process gets ten minutes of the fast clock to connect.
        SetDword("HKLM\\SYSTEM\\CurrentControlSet\\Control", "ServicesPipeTimeout", 600000);
    }
    static std::string Image(const std::string& service)
    {
        return service == "KVBMServer" ? "KVBMSRV.exe" : service + ".exe";
    }
    void Start(const std::string& service)
    {
        auto r = Winsim({"sc", "start", service});
        ASSERT_EQ(r.status, 0) << r.output;
    }
    // The state number `sc query` prints, 0 when it prints none.
    int State(const std::string& service)
    {
        std::smatch match;
        const std::string output = Winsim({"sc", "query", service}).output;
        return std::regex_search(output, match, std::regex("STATE\\s*:\\s*(\\d)")) ? std::stoi(match[1]) : 0;
    }
    void WaitRunning(const std::string& service)
    {
        for (int i = 0; i < 500 && State(service) != 4; ++i)
            Winsim({"sc", "query", service});
        ASSERT_EQ(State(service), 4) << service;
    }
    void StartAll(const std::vector<std::string>& services)
    {
        for (const auto& service : services)
            Start(service);
        for (const auto& service : services)
            WaitRunning(service);
    }
    void Behave(const std::string& service, const std::string& name, uint32_t value)
    {
        SetDword(kStandins + Image(service), name, value);
    }
    void ExpectExit(const std::string& verb, uint32_t expected)
    {
        EXPECT_EQ(rxtest::Hex(RunRXMdCt({verb})), rxtest::Hex(expected)) << verb;
    }
    // The journal's texts from a source, in order.
    std::vector<std::string> Journal(const std::string& source)
    {
        std::vector<std::string> lines;
        std::istringstream text(Winsim({"journal"}).output);
        const std::string marker = " " + source + ": ";
        for (std::string line; std::getline(text, line);)
            if (size_t at = line.find(marker); at != std::string::npos)
                lines.push_back(line.substr(at + marker.size()));
        return lines;
    }
    // Runs the verb as the installer does and reads how the process ended, not only its code:
    // `winsim run` prints nothing but the code when the program ends cleanly, while an abort, a
    // corrupted heap or a sanitizer's report reaches its output through the program's
    // standard error, even when it comes after the code was given.
    void ExpectCleanEnd(const std::string& verb, uint32_t expected)
    {
        auto r = Winsim({"run", std::string(kProductFolder) + "RXMdCt.exe", verb});
        EXPECT_EQ(r.output, "exit code " + rxtest::Hex(expected) + "\n") << verb;
    }
    // The values of the engine's exception list, one process id each ("" when none is excluded).
    std::string Excluded()
    {
        std::string values;
        std::istringstream text(Winsim({"reg", "query", std::string(kStandins) + "kvbmcli.dll\\ExceptionList"}).output);
        for (std::string line; std::getline(text, line);)
            if (line.find("REG_DWORD") != std::string::npos)
                values += line + "\n";
        return values;
    }
    // Runs of a road that ends racing the engine's reports: enough to meet the race in a plain
    // build; under the sanitizers, where each run is slow, every run that touches what the end
    // freed is reported, so a few do.
#ifdef __SANITIZE_ADDRESS__
    static constexpr size_t kEndRuns = 3;
#else
    static constexpr size_t kEndRuns = 50;
#endif
    // The whole journal, one entry a line.
    std::string JournalText() { return Winsim({"journal"}).output; }
    // The process ids (hexadecimal, as journalled) that the exclusion added and removed.
    std::vector<std::string> Flags(const std::string& flag)
    {
        std::vector<std::string> pids;
        std::smatch match;
        const std::regex call("KVBM_SetFlagConfig\\(0x[0-9a-f]+, " + flag + ", (0x[0-9a-f]+)\\) = 0x00000000");
        for (const auto& line : Journal("kvbmcli.dll"))
            if (std::regex_search(line, match, call))
                pids.push_back(match[1]);
        return pids;
    }
};

TEST_F(FrameworkVerbs, StartStartsTheMainServiceAndExcludesTheProcessUntilItEnds)
{
    EnableDebugLog();
    Start("KVBMServer");
    WaitRunning("KVBMServer");
    ExpectExit("/Start", 0x00040200);
    EXPECT_EQ(State("KVBXService"), 4);
    const auto added = Flags("0x12210001");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(Flags("0x12210002"), added) << "the same process readmitted";
    // The removal is journalled but absent from the debug log, which ended with ExitInstance.
    const std::string pid = std::to_string(std::stoul(added[0], nullptr, 16));
    const std::string log = DebugLog();
    EXPECT_NE(log.find("Current process [" + pid + "] is excluded."), std::string::npos) << log;
    EXPECT_NE(log.find("[Leave] CRXMdCtApp::ExitInstance()...[0x00040200]"), std::string::npos);
    EXPECT_EQ(log.find("is going to be removed from exception list"), std::string::npos);
}

// A run killed while excluded leaves its process id on the engine's list; the engine drops it
// once it sees the process ended, by itself while it runs and at the latest at the next change
// of the list, so that a later process given that id does not run excluded. What still runs,
// or cannot be looked at, and what is no process id, stays.
TEST_F(FrameworkVerbs, TheExclusionOfAProcessThatEndedIsDropped)
{
    const std::string list = std::string(kStandins) + "kvbmcli.dll\\ExceptionList";
    const std::string kept = "    4    REG_DWORD    0x4\n"; // System: a process nobody may open
    auto seed = [&] {
        for (const auto& [name, type, data] : std::vector<std::array<std::string, 3>>{
                 {"4", "REG_DWORD", "4"},                 // runs
                 {"4000000", "REG_DWORD", "4000000"},     // no process has the id: it ended
                 {"Note", "REG_SZ", "not a process id"}}) // not the engine's entry
        {
            auto r = Winsim({"reg", "add", list, "/v", name, "/t", type, "/d", data, "/f"});
            ASSERT_EQ(r.status, 0) << r.output;
        }
    };
    Start("KVBMServer");
    WaitRunning("KVBMServer");
    {
        SCOPED_TRACE("the engine, while it runs, with no run of the program");
        seed();
        for (int i = 0; i < 100 && Excluded() != kept; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(Excluded(), kept);
    }
    for (const char* verb : {"/Start", "/Stop"})
    {
        SCOPED_TRACE(verb);
        seed();
        RunRXMdCt({verb});
        EXPECT_EQ(Excluded(), kept);
    }
    EXPECT_NE(Winsim({"reg", "query", list, "/v", "Note"}).output.find("not a process id"), std::string::npos);
    EXPECT_NE(JournalText().find("exclusion of ended process 4000000 dropped"), std::string::npos);
}

// The engine reports to the exclusion's context until the program ends: every run ends cleanly
// and readmits the program in its static destructors, on the main thread's last steps.
TEST_F(FrameworkVerbs, StartReadmitsTheProgramAtEveryEndWhileTheEngineReports)
{
    StartAll({"KVBMServer", "KVBXService"});
    SetDword(std::string(kStandins) + "kvbmcli.dll", "Reports", 1);
    for (size_t run = 0; run < kEndRuns && !HasFailure(); ++run)
    {
        SCOPED_TRACE("run " + std::to_string(run));
        ExpectCleanEnd("/Start", 0x00040200);
    }
    EXPECT_EQ(Flags("0x12210002").size(), kEndRuns) << "every run readmitted";
    EXPECT_EQ(Excluded(), "");
}

TEST_F(FrameworkVerbs, StartWithTheMainServiceRunningOnlyExcludes)
{
    Start("KVBMServer");
    Start("KVBXService");
    WaitRunning("KVBMServer");
    WaitRunning("KVBXService");
    ExpectExit("/Start", 0x00040200);
    int starts = 0;
    for (const auto& line : Journal("KVBXService.exe"))
        starts += line == "KVBXService running";
    EXPECT_EQ(starts, 1) << "no second start";
    EXPECT_EQ(Flags("0x12210001").size(), 1u);
}

TEST_F(FrameworkVerbs, StartWithoutTheEngineStartsButExcludesNothing)
{
    ExpectExit("/Start", 0x00040203);
    EXPECT_EQ(State("KVBXService"), 4);
    EXPECT_TRUE(Journal("kvbmcli.dll").empty());
}

TEST_F(FrameworkVerbs, StartForAVersionThisProgramDoesNotKnowExcludesNothing)
{
    Start("KVBMServer");
    WaitRunning("KVBMServer");
    for (const char* version : {"2.1", "3.0", "2", "2.x"})
    {
        SCOPED_TRACE(version);
        auto r = Winsim({"reg", "add", "HKLM\\Software\\Korvalenti\\Brindlex", "/v", "Version", "/t", "REG_SZ", "/d",
                         version, "/f"});
        ASSERT_EQ(r.status, 0) << r.output;
        ExpectExit("/Start", 0x00040200);
        EXPECT_EQ(State("KVBXService"), 4);
    }
    EXPECT_TRUE(Journal("kvbmcli.dll").empty()) << "no call into the engine client";
}

TEST_F(FrameworkVerbs, StartFailsWhenTheEngineOrTheMainServiceDoNotComeUp)
{
    {
        SCOPED_TRACE("the main service never creates its running mutex");
        Behave("KVBXService", "NoMutex", 1);
        ExpectExit("/Start", 0x80040201);
        Behave("KVBXService", "NoMutex", 0);
        Winsim({"sc", "stop", "KVBXService"});
    }
    {
        SCOPED_TRACE("a poll count of 0 fails without asking the engine's service");
        SetDword(kUlvraKey, "ServicePendingStatusRetryCount", 0);
        ExpectExit("/Start", 0x80040201);
        EXPECT_EQ(State("KVBXService"), 4) << "started all the same";
        DeleteValue(kUlvraKey, "ServicePendingStatusRetryCount");
    }
    {
        SCOPED_TRACE("the engine's service stays start pending");
        Behave("KVBMServer", "StartPendingSeconds", 100000);
        Start("KVBMServer");
        ExpectExit("/Start", 0x80040201);
    }
    EXPECT_TRUE(Journal("kvbmcli.dll").empty());
}

// A start wait the registry sets is kept as it is meant, and only what nobody can mean is
// bounded: a pause of 0xFFFFFFFF (INFINITE to Sleep) counts as a minute, and no more checks
// are made than the pause fills a day with. The main service never holds its mutex, so the
// whole wait passes (in moments, on a clock 60000 times fast).
TEST_F(FrameworkVerbs, AStartWaitFromTheRegistryIsBoundedOnlyWhereNobodyMeansIt)
{
    EnableDebugLog();
    SetDword("HKLM\\Software\\WinSim", "ClockRate", 60000);
    SetDword("HKLM\\SYSTEM\\CurrentControlSet\\Control", "ServicesPipeTimeout", 4000000000u);
    Behave("KVBXService", "NoMutex", 1);
    const std::string rxsrv = "HKLM\\Software\\Korvalenti\\Brindlex\\2\\RXSrv";
    const struct
    {
        const char* name;
        uint32_t pause, checks;
        const char* bounded; // the line of the bounded wait, none when null
        const char* lastRetry;
    } cases[] = {
        {"a minute's pause, checked 360 times: six hours, as meant", 60000, 360, nullptr, "[359/360]"},
        {"INFINITE pauses, INFINITE checks", 0xFFFFFFFF, 0xFFFFFFFF, "1440 checks, 60000 ms.", "[1439/1440]"},
        {"a pause beyond a day", 100000000, 3, "1 checks, 86400000 ms.", nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SetDword(rxsrv, "ServiceStartWaitWaitTime", c.pause);
        SetDword(rxsrv, "ServiceStartWaitRetryCount", c.checks);
        Winsim({"sc", "stop", "KVBXService"}); // as the row before left it: started, without its mutex
        for (int i = 0; i < 500 && State("KVBXService") != 1; ++i)
        {
        }
        ASSERT_EQ(State("KVBXService"), 1);
        std::atomic<bool> done = false;
        std::thread start([&] {
            ExpectExit("/Start", 0x80040201);
            done = true;
        });
        for (int i = 0; i < 600 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_TRUE(done) << "the wait did not end";
        if (!done)
            if (int pid = ProcessOf("RXMdCt.exe"))
                kill(pid, SIGKILL);
        start.join();
        const std::string log = DebugLog(); // of every run so far: the first row bounds nothing
        if (c.bounded)
        {
            EXPECT_NE(log.find(std::string("the wait is bounded: ") + c.bounded), std::string::npos);
        }
        else
        {
            EXPECT_EQ(log.find("the wait is bounded"), std::string::npos);
        }
        if (c.lastRetry)
        {
            EXPECT_NE(log.find(std::string("Retry to wait for rx service mutex. ") + c.lastRetry), std::string::npos);
        }
    }
}

TEST_F(FrameworkVerbs, StopStopsBothServicesInOrderWhileTheProcessIsExcluded)
{
    EnableDebugLog();
    StartAll({"KVBMServer", "kvcomm", "KVBXService"});
    ExpectExit("/Stop", 0x00040200);
    EXPECT_EQ(State("KVBXService"), 1);
    EXPECT_EQ(State("kvcomm"), 1);
    EXPECT_EQ(State("KVBMServer"), 4) << "the engine's service is not the framework's";

    const auto added = Flags("0x12210001");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(Flags("0x12210002"), added);
    const std::string journal = JournalText();
    const size_t request = journal.find("exit event, Rein=1");
    ASSERT_NE(request, std::string::npos) << journal;
    EXPECT_EQ(journal.find("exit event", request + 1), std::string::npos) << "one pulse";

    // In the program's own order: excluded, the stop request, readmitted, then the waits for
    // the main service and the communication service.
    const std::string pid = std::to_string(std::stoul(added[0], nullptr, 16));
    const std::string log = DebugLog();
    size_t previous = 0;
    for (const std::string& line :
         {"Current process [" + pid + "] is excluded.", std::string("[Leave] ServiceControl::StopService()"),
          std::string("[Enter] CRXSuppSrvCtl::UnExcludeProcess()"),
          "Current process [" + pid + "] is going to be removed from exception list",
          std::string("ServiceName:[KVBXService]"), std::string("ServiceName:[kvcomm]")})
    {
        const size_t at = log.find(line, previous);
        EXPECT_NE(at, std::string::npos) << line << "\n" << log;
        previous = at == std::string::npos ? previous : at;
    }
}

TEST_F(FrameworkVerbs, StopWaitsForTheMainServiceButOnlyLogsTheCommunicationService)
{
    Behave("kvcomm", "IgnoreStop", 1);
    StartAll({"KVBMServer", "kvcomm", "KVBXService"});
    ExpectExit("/Stop", 0x00040200);
    EXPECT_EQ(State("KVBXService"), 1);
    EXPECT_EQ(State("kvcomm"), 4);

    Behave("KVBXService", "IgnoreStop", 1);
    Start("KVBXService");
    WaitRunning("KVBXService");
    ExpectExit("/Stop", 0x80040201);
    EXPECT_EQ(State("KVBXService"), 4);
}

TEST_F(FrameworkVerbs, StopEndsBeforeAnyStopRequestWhenTheExclusionFails)
{
    StartAll({"KVBMServer", "KVBXService"});
    auto r = Winsim({"reg", "add", std::string(kStandins) + "kvbmcli.dll", "/v", "Fail", "/t", "REG_MULTI_SZ", "/d",
                     "KVBM_SetFlagConfig", "/f"});
    ASSERT_EQ(r.status, 0) << r.output;
    ExpectExit("/Stop", 0x80040201);
    EXPECT_EQ(State("KVBXService"), 4);
    EXPECT_EQ(JournalText().find("exit event"), std::string::npos) << "no stop request";
}
} // namespace

// The engine refuses to close the exclusion's context and to end the client, while it goes on
// reporting to that context: the stop goes on, and every later report reaches a context whose
// library is still loaded and bound.
TEST_F(FrameworkVerbs, StopSurvivesAContextTheEngineWouldNotClose)
{
    EnableDebugLog();
    StartAll({"KVBMServer", "kvcomm", "KVBXService"});
    auto r = Winsim({"reg", "add", std::string(kStandins) + "kvbmcli.dll", "/v", "Fail", "/t", "REG_MULTI_SZ", "/d",
                     "KVBM_DeInitializeContext\\0KVBM_Uninit", "/f"});
    ASSERT_EQ(r.status, 0) << r.output;
    SetDword(std::string(kStandins) + "kvbmcli.dll", "Reports", 100); // reports until the process ends
    ExpectExit("/Stop", 0x00040200);
    EXPECT_EQ(State("KVBXService"), 1);

    const auto lines = Journal("kvbmcli.dll");
    auto refused = std::find_if(lines.begin(), lines.end(), [](const std::string& line) {
        return line.rfind("KVBM_DeInitializeContext(", 0) == 0 && line.find(") = 0xe0000001") != std::string::npos;
    });
    ASSERT_NE(refused, lines.end());
    const auto reportsAfter = std::count_if(refused, lines.end(), [](const std::string& line) {
        return line.rfind("report ", 0) == 0 && line.find("status=0x00000000") != std::string::npos;
    });
    EXPECT_GT(reportsAfter, 0) << "reports to the kept context, answered 0";
    EXPECT_NE(DebugLog().find("a context the engine did not close is kept, the library stays loaded."),
              std::string::npos);
}

// The same road, run after run: the kept context's report threads are stopped at the program's
// end, while the main thread still works, and every run ends cleanly with nothing excluded.
TEST_F(FrameworkVerbs, StopWithAKeptContextEndsCleanlyEveryTime)
{
    StartAll({"KVBMServer"});
    auto r = Winsim({"reg", "add", std::string(kStandins) + "kvbmcli.dll", "/v", "Fail", "/t", "REG_MULTI_SZ", "/d",
                     "KVBM_DeInitializeContext\\0KVBM_Uninit", "/f"});
    ASSERT_EQ(r.status, 0) << r.output;
    SetDword(std::string(kStandins) + "kvbmcli.dll", "Reports", 3);
    for (size_t run = 0; run < kEndRuns && !HasFailure(); ++run)
    {
        SCOPED_TRACE("run " + std::to_string(run));
        StartAll({"kvcomm", "KVBXService"});
        ExpectCleanEnd("/Stop", 0x00040200);
    }
    EXPECT_EQ(Flags("0x12210002").size(), kEndRuns) << "every run readmitted";
    EXPECT_EQ(Excluded(), "");
}

// Without the engine's service (deleted, or uninstalled by an engine update that failed) there
// is nothing to be excluded from: Stop stops the framework, Start starts it.
TEST_F(FrameworkVerbs, StopAndStartGoOnWithoutTheEnginesService)
{
    ASSERT_EQ(Winsim({"sc", "delete", "KVBMServer"}).status, 0);
    StartAll({"kvcomm", "KVBXService"});
    ExpectExit("/Stop", 0x00040200);
    EXPECT_EQ(State("KVBXService"), 1);
    EXPECT_EQ(State("kvcomm"), 1);
    EXPECT_NE(JournalText().find("exit event, Rein=1"), std::string::npos) << "the stop request was sent";

    ExpectExit("/Start", 0x00040203);
    EXPECT_EQ(State("KVBXService"), 4);
    EXPECT_TRUE(Journal("kvbmcli.dll").empty()) << "no call into the engine client";
}
