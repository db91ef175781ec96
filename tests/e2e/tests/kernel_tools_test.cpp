// The machine's kernel objects and processes through the winsim tool: run, hold and ps.
#include "background_tool.h"
#include "machine_fixture.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{
// `winsim hold ...` in the background until ended.
class Holder : public rxtest::BackgroundTool
{
public:
    Holder(const std::filesystem::path& bin, const std::filesystem::path& prefix, std::vector<std::string> args)
        : BackgroundTool(bin, prefix, WithHold(std::move(args)))
    {
    }
    ~Holder() { End(SIGKILL); }

private:
    static std::vector<std::string> WithHold(std::vector<std::string> args)
    {
        args.insert(args.begin(), "hold");
        return args;
    }
};

class KernelTools : public rxtest::MachineTest
{
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        ASSERT_EQ(Winsim({"init"}).status, 0);
        auto folder = m_prefix / "drive_c" / "Tests";
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(BinDir() / "kernel_probe", folder / "probe.exe");
    }

    // Polls `winsim ps` until the process has left the machine's table (its handles are closed
    // by then).
    void AwaitGone(pid_t pid)
    {
        std::string line = " " + std::to_string(pid) + " ";
        for (int i = 0; i < 200; ++i)
        {
            auto ps = Winsim({"ps"});
            if (ps.output.find(line) == std::string::npos)
                return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        ADD_FAILURE() << "process " << pid << " stays in the table";
    }
};
} // namespace

TEST_F(KernelTools, RunPrintsTheFullExitCodeAndExitsWithItsLowByteNeverZeroForAFailure)
{
    // `winsim run` takes only a session the machine has.
    ASSERT_EQ(Winsim({"init"}).status, 0);
    ASSERT_EQ(Winsim({"reg", "add", "HKLM\\Software\\WinSim\\Sessions\\2", "/v", "State", "/t", "REG_DWORD", "/d",
                      "4", "/f"})
                  .status,
              0);
    struct Case
    {
        std::vector<std::string> args;
        std::string line;
        int status;
    } cases[] = {
        {{"run", "C:\\Tests\\probe.exe", "exit", "0"}, "exit code 0x00000000", 0},
        {{"run", "C:\\Tests\\probe.exe", "exit", "1FF"}, "exit code 0x000001FF", 0xFF},
        {{"run", "C:\\Tests\\probe.exe", "exitprocess", "8004021C"}, "exit code 0x8004021C", 0x1C},
        // A code whose low byte is 0 is no success.
        {{"run", "C:\\Tests\\probe.exe", "exitprocess", "100"}, "exit code 0x00000100", 255},
        {{"run", "C:\\Tests\\probe.exe", "exitprocess", "80070100"}, "exit code 0x80070100", 255},
        {{"run", "C:\\Tests\\probe.exe", "exitprocess", "C0000100"}, "exit code 0xC0000100", 255},
        {{"run", "--session", "2", "C:\\Tests\\probe.exe", "whoami"}, "exit code 0x00000000", 0},
    };
    for (const auto& c : cases)
    {
        auto result = Winsim(c.args);
        EXPECT_NE(result.output.find(c.line + "\n"), std::string::npos) << result.output;
        EXPECT_EQ(result.status, c.status) << result.output;
    }
    auto whoami = Winsim({"run", "--session", "2", "C:\\Tests\\probe.exe", "whoami"});
    EXPECT_NE(whoami.output.find(" 2\n"), std::string::npos) << "the program runs in session 2: " << whoami.output;

    auto missing = Winsim({"run", "C:\\Tests\\missing.exe"});
    EXPECT_NE(missing.status, 0);
    EXPECT_NE(missing.output.find("Windows error 2: The system cannot find the file specified."), std::string::npos)
        << missing.output;
}

// The program's image is checked against the rights of whoever runs the tool: not those of
// the user the program is to run as, nor of whoever started the machine's server.
TEST_F(KernelTools, RunNeedsTheRunnersRightToExecuteTheImage)
{
    ASSERT_EQ(Winsim({"user", "add", "runner"}).status, 0);
    ASSERT_EQ(Winsim({"user", "add", "boss", "--admin"}).status, 0);
    ASSERT_EQ(Winsim({"ps"}).status, 0); // the server runs as the first user, an administrator
    CopyProgram("winsim", "Tests/winsim.exe");
    const std::string readOnly = "D:P(A;;FA;;;BA)(A;;FR;;;BU)";
    struct Case
    {
        const char* name;
        std::string dacl;
        std::vector<std::string> users; // who runs the tool (empty: the first user), then as whom
        bool allowed;
    } cases[] = {
        {"the first user, an administrator", readOnly, {}, true},
        {"a standard user", readOnly, {"runner"}, false},
        {"a standard user starting it as an administrator", readOnly, {"runner", "boss"}, false},
        // The image is opened under the token of the user it runs as, not its starter's.
        {"an administrator starting it as a standard user", readOnly, {"boss", "runner"}, false},
        {"a standard user granted read and execute", "D:P(A;;FA;;;BA)(A;;0x1200a9;;;BU)", {"runner"}, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(Winsim({"acl", "C:\\Tests\\probe.exe", "/setsddl", c.dacl}).status, 0);
        // The tool as a process of another user: a copy of it run inside the machine.
        std::vector<std::string> args;
        if (!c.users.empty())
            args = {"run", "--user", c.users[0], "C:\\Tests\\winsim.exe"};
        args.push_back("run");
        if (c.users.size() > 1)
            args.insert(args.end(), {"--user", c.users[1]});
        args.insert(args.end(), {"C:\\Tests\\probe.exe", "exit", "0"});
        auto result = Winsim(args);
        const bool denied = result.output.find("Access is denied") != std::string::npos;
        EXPECT_EQ(!denied && result.status == 0, c.allowed) << result.output;
        EXPECT_EQ(denied, !c.allowed) << result.output;
    }

    // The account as it is at each run: the first user, no longer an administrator, may not.
    ASSERT_EQ(Winsim({"acl", "C:\\Tests\\probe.exe", "/setsddl", readOnly}).status, 0);
    const std::vector<std::string> run = {"run", "C:\\Tests\\probe.exe", "exit", "0"};
    auto before = Winsim(run);
    EXPECT_EQ(before.status, 0) << before.output;
    ASSERT_NE(WinsimAsSystem({"reg", "add", "HKLM\\Software\\WinSim\\Users\\User", "/v", "Groups", "/t",
                              "REG_MULTI_SZ", "/d", "Users", "/f"})
                  .output.find("exit code 0x00000000"),
              std::string::npos);
    auto after = Winsim(run);
    EXPECT_NE(after.output.find("Access is denied"), std::string::npos) << after.output;
}

// The right to run the image is checked before what the file is: a file its runner may not
// run is refused as that, a program or not, and nothing starts.
TEST_F(KernelTools, RunChecksTheRightToRunTheImageBeforeWhatItIs)
{
    const auto folder = m_prefix / "drive_c" / "Tests";
    const std::string mayNotRun = "D:P(A;;FR;;;BA)(A;;FR;;;BU)";
    const std::string mayRun = "D:P(A;;FA;;;BA)";
    struct Case
    {
        const char* name;
        const char* file; // in C:\Tests
        bool program;
        const std::string& dacl;
        const char* says;
    } cases[] = {
        {"a program its runner may not run", "denied.exe", true, mayNotRun, "Access is denied"},
        {"a file that is no program, which its runner may not run", "denied.txt", false, mayNotRun,
         "Access is denied"},
        {"a file that is no program, which its runner may run", "text.exe", false, mayRun, "Windows error 193"},
        {"a program its runner may run", "allowed.exe", true, mayRun, "exit code 0x00000000"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.program)
            std::filesystem::copy_file(folder / "probe.exe", folder / c.file);
        else
            std::ofstream(folder / c.file) << "not a program\n";
        const std::string image = std::string("C:\\Tests\\") + c.file;
        ASSERT_EQ(Winsim({"acl", image, "/setsddl", c.dacl}).status, 0);
        auto r = Winsim({"run", image, "exit", "0"});
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

// What the machine cannot pass to a program fails the start with Windows' error; the tool
// says so and nothing claims that the machine's server has gone.
TEST_F(KernelTools, RunRefusesACommandLineOrEnvironmentTooLargeAndTheMachineGoesOn)
{
    auto longArgument = Winsim({"run", "C:\\Tests\\probe.exe", std::string(80000, 'a')});
    EXPECT_NE(longArgument.status, 0);
    EXPECT_NE(longArgument.output.find("Windows error 206"), std::string::npos) << longArgument.output.substr(0, 300);

    for (const char* name : {"RX_BIG_A", "RX_BIG_B", "RX_BIG_C"})
        setenv(name, std::string(100000, 'v').c_str(), 1);
    auto largeEnvironment = Winsim({"run", "C:\\Tests\\probe.exe", "exit", "0"});
    for (const char* name : {"RX_BIG_A", "RX_BIG_B", "RX_BIG_C"})
        unsetenv(name);
    EXPECT_NE(largeEnvironment.status, 0);
    EXPECT_NE(largeEnvironment.output.find("Windows error 8"), std::string::npos) << largeEnvironment.output;

    for (const auto& run : {longArgument, largeEnvironment})
        EXPECT_EQ(run.output.find("server has gone"), std::string::npos) << run.output.substr(0, 300);
    EXPECT_EQ(Winsim({"run", "C:\\Tests\\probe.exe", "exit", "0"}).status, 0);
}

TEST_F(KernelTools, HeldMutexMakesASecondCreateSee183UntilTheHolderEnds)
{
    for (int signal : {SIGTERM, SIGKILL})
    {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGKILL");
        Holder hold(BinDir(), m_prefix, {"mutex", "Global\\RX_TEST_SINGLE"});
        EXPECT_EQ(hold.Line(), "holding mutex Global\\RX_TEST_SINGLE");
        auto second = Winsim({"run", "C:\\Tests\\probe.exe", "create-mutex", "Global\\RX_TEST_SINGLE"});
        EXPECT_NE(second.output.find("exit code 0x000000B7"), std::string::npos) << second.output;

        Holder again(BinDir(), m_prefix, {"mutex", "Global\\RX_TEST_SINGLE"});
        EXPECT_EQ(again.Line(), "holding mutex Global\\RX_TEST_SINGLE (existed)");
        pid_t first = hold.Pid(), other = again.Pid();
        hold.End(signal);
        again.End(signal);
        AwaitGone(first);
        AwaitGone(other);
        auto free = Winsim({"run", "C:\\Tests\\probe.exe", "create-mutex", "Global\\RX_TEST_SINGLE"});
        EXPECT_NE(free.output.find("exit code 0x00000000"), std::string::npos)
            << "the name is free once its holders are gone: " << free.output;
    }
}

TEST_F(KernelTools, HoldKeepsSessionNamespacesApartAndPsListsTheMachine)
{
    Holder session2(BinDir(), m_prefix, {"event", "Local\\RX_TEST_EVENT", "--session", "2"});
    EXPECT_EQ(session2.Line(), "holding event Local\\RX_TEST_EVENT");
    Holder session1(BinDir(), m_prefix, {"event", "Local\\RX_TEST_EVENT"});
    EXPECT_EQ(session1.Line(), "holding event Local\\RX_TEST_EVENT") << "another session, another namespace";
    auto ps = Winsim({"ps"});
    EXPECT_NE(ps.output.find(" " + std::to_string(session2.Pid()) + " "), std::string::npos) << ps.output;
    EXPECT_NE(ps.output.find("IMAGE"), std::string::npos) << ps.output;
    session2.End(SIGINT);
    EXPECT_TRUE(WIFEXITED(session2.Status()) && WEXITSTATUS(session2.Status()) == 0);
}

namespace
{
// FormatMessageW given what a careless caller passes answers as Windows does: no text into a
// null buffer (nor a pointer through one), a caller's pointer left null by a failed allocation.
TEST_F(KernelTools, FormatMessageTakesOddBuffersAsWindows)
{
    auto r = Winsim({"run", "C:\\Tests\\probe.exe", "format-message"});
    EXPECT_EQ(r.output, "allocate into null: 0 87\n"
                        "null buffer of 0: 0 87\n"
                        "null buffer of 1: 0 87\n"
                        "null buffer of 256: 0 87\n"
                        "buffer too small: 0 122\n"
                        "allocated: 1 0 set\n"
                        "allocation of no message: 0 317 null\n"
                        "exit code 0x00000000\n");
}

// HKLM\Software\Classes is one key in both registry views; what else lies below Software is
// the 64-bit view's alone.
TEST_F(KernelTools, TheRegistryViewsShareTheClasses)
{
    ASSERT_EQ(Winsim({"reg", "add", "HKLM\\Software\\Classes\\.probe", "/f"}).status, 0);
    struct Case
    {
        const char* key;
        const char* views;
    } cases[] = {
        {"Software\\Classes", "64: 0 .probe,CLSID\n32: 0 .probe,CLSID\n"},
        {"Software\\Classes\\.probe", "64: 0 \n32: 0 \n"},
        {"Software\\WinSim", "64: 0 Groups,Sessions,Users\n32: 2 \n"},
    };
    for (const auto& c : cases)
    {
        auto r = Winsim({"run", "C:\\Tests\\probe.exe", "views", c.key});
        EXPECT_EQ(r.output, std::string(c.views) + "exit code 0x00000000\n") << c.key;
    }
}
} // namespace
