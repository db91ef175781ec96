// The machine's kernel objects and processes through the winsim tool: run, hold and ps.
#include "../machine_fixture.h"

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <spawn.h>
#include <string_view>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
// `winsim hold ...` running in the background until it is ended.
class Holder
{
public:
    Holder(const std::filesystem::path& bin, const std::filesystem::path& prefix, std::vector<std::string> args)
    {
        int out[2];
        if (pipe(out) != 0)
            return;
        std::string prefixVariable = "WINSIM_PREFIX=" + prefix.string();
        std::vector<char*> env;
        for (char** e = environ; *e; ++e)
            if (std::string_view(*e).rfind("WINSIM_PREFIX=", 0) != 0)
                env.push_back(*e);
        env.push_back(prefixVariable.data());
        env.push_back(nullptr);
        std::string tool = (bin / "winsim").string();
        args.insert(args.begin(), {"winsim", "hold"});
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn(&m_pid, tool.c_str(), &actions, nullptr, argv.data(), env.data());
        posix_spawn_file_actions_destroy(&actions);
        close(out[1]);
        // Its first line says that it holds the object.
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n')
            m_line += c;
        close(out[0]);
    }
    ~Holder() { End(SIGKILL); }
    // Ends the holder with the signal and waits for it.
    void End(int signal)
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, signal);
        waitpid(m_pid, &m_status, 0);
        m_pid = -1;
    }
    const std::string& Line() const { return m_line; }
    pid_t Pid() const { return m_pid; }
    int Status() const { return m_status; }

private:
    pid_t m_pid = -1;
    int m_status = 0;
    std::string m_line;
};

class KernelTools : public e2e::MachineTest
{
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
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

TEST_F(KernelTools, RunPrintsTheFullExitCodeAndExitsWithItsLowByte)
{
    struct Case
    {
        std::vector<std::string> args;
        std::string line;
        int status;
    } cases[] = {
        {{"run", "C:\\Tests\\probe.exe", "exit", "0"}, "exit code 0x00000000", 0},
        {{"run", "C:\\Tests\\probe.exe", "exit", "1FF"}, "exit code 0x000001FF", 0xFF},
        {{"run", "C:\\Tests\\probe.exe", "exitprocess", "8004021C"}, "exit code 0x8004021C", 0x1C},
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
    EXPECT_NE(missing.output.find("Windows error 2"), std::string::npos) << missing.output;
}

TEST_F(KernelTools, HeldMutexMakesASecondCreateSee183UntilTheHolderEnds)
{
    for (int signal : {SIGTERM, SIGKILL})
    {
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
