// The machine server's life: it stays up a while for the next program, ends after the linger,
// on `winsim server --stop` or when its machine is removed, and takes the machine's processes
// with it when it is killed.
#include "background_tool.h"
#include "machine_fixture.h"

#include <cerrno>
#include <cstdio>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace
{
using namespace std::chrono_literals;

class MachineServer : public rxtest::MachineTest
{
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        ASSERT_EQ(Winsim({"init"}).status, 0);
        CopyProgram("kernel_probe", "Tests/probe.exe");
    }

    // A socket connected to the machine's server (it says nothing), -1 when none listens.
    int Connect(int flags = 0) const
    {
        int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | flags, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = (m_prefix / "server.sock").string();
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS)
        {
            close(fd);
            return -1;
        }
        return fd;
    }

    // The pid of the server listening at the machine's socket, 0 when none does.
    pid_t ServerPid() const
    {
        int fd = Connect();
        pid_t pid = 0;
        if (fd >= 0)
        {
            ucred peer{};
            socklen_t length = sizeof peer;
            if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0)
                pid = peer.pid;
            close(fd);
        }
        return pid;
    }

    // The processor time the process has used, in clock ticks.
    static long CpuTicks(pid_t pid)
    {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        std::getline(stat, line);
        std::istringstream fields(line.substr(line.rfind(')') + 2));
        std::string field;
        long user = 0, system = 0;
        for (int i = 3; i <= 15 && fields >> field; ++i)
        {
            if (i == 14)
                user = std::stol(field);
            if (i == 15)
                system = std::stol(field);
        }
        return user + system;
    }

    // True once the process has ended within the time (gone, or a zombie nobody reaped yet).
    static bool EndsWithin(pid_t pid, std::chrono::milliseconds time)
    {
        for (auto end = std::chrono::steady_clock::now() + time; std::chrono::steady_clock::now() < end;)
        {
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string line;
            if (!std::getline(stat, line) || line.substr(line.rfind(')') + 1, 3) == " Z ")
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    void ProbeExits()
    {
        auto run = Winsim({"run", "C:\\Tests\\probe.exe", "exit", "0"});
        ASSERT_EQ(run.status, 0) << run.output;
    }

    void SetLinger(int seconds)
    {
        auto add = Winsim({"reg", "add", "HKLM\\Software\\WinSim", "/v", "ServerLingerSeconds", "/t", "REG_DWORD",
                           "/d", std::to_string(seconds), "/f"});
        ASSERT_EQ(add.status, 0) << add.output;
        auto stop = Winsim({"server", "--stop"}); // the next one reads the setting
        ASSERT_EQ(stop.status, 0) << stop.output;
    }

    // Runs a program that waits, ends the server with the signal, and sees the program, its
    // `winsim run` and the server end.
    void EndsWithTheServer(const std::string& tool, std::vector<char*>& env, int signal)
    {
        char a0[] = "winsim", a1[] = "run", a2[] = "C:\\Tests\\probe.exe", a3[] = "sleep", a4[] = "600000";
        char* argv[] = {a0, a1, a2, a3, a4, nullptr};
        pid_t run = 0;
        ASSERT_EQ(posix_spawn(&run, tool.c_str(), nullptr, nullptr, argv, env.data()), 0);

        // The probe, once `winsim ps` lists it.
        pid_t probe = 0;
        for (int i = 0; i < 250 && probe == 0; ++i)
        {
            auto ps = Winsim({"ps"});
            if (size_t at = ps.output.find("probe.exe"); at != std::string::npos)
            {
                size_t line = ps.output.rfind('\n', at) + 1;
                probe = static_cast<pid_t>(std::strtol(ps.output.c_str() + line, nullptr, 10));
            }
            if (probe == 0)
                std::this_thread::sleep_for(20ms);
        }
        ASSERT_NE(probe, 0);
        pid_t server = ServerPid();
        ASSERT_NE(server, 0);

        ASSERT_EQ(kill(server, signal), 0);
        EXPECT_TRUE(EndsWithin(server, 3s)) << "the server ends on the signal";
        EXPECT_TRUE(EndsWithin(probe, 3s)) << "the program the server started ends with it";
        int status = 0;
        pid_t waited = 0;
        for (int i = 0; i < 150 && waited == 0; ++i)
        {
            waited = waitpid(run, &status, WNOHANG);
            if (waited == 0)
                std::this_thread::sleep_for(20ms);
        }
        if (waited == 0)
        {
            kill(run, SIGKILL);
            waitpid(run, &status, 0);
            ADD_FAILURE() << "winsim run, waiting for the program, did not end with the server";
        }
        else
        {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << "its wait fails";
        }

        auto fresh = Winsim({"run", "C:\\Tests\\probe.exe", "create-mutex", "Global\\after-the-server"});
        EXPECT_NE(fresh.output.find("exit code 0x00000000"), std::string::npos)
            << "a new server starts for the next program: " << fresh.output;
    }
};
} // namespace

TEST_F(MachineServer, TheNextProgramFindsTheServerRunningUntilTheLingerEnds)
{
    // A linger that the next program's start reaches also on a host loaded with sanitizer builds
    // (2 s was not always enough there), and a bound for the server's end well past it.
    ASSERT_NO_FATAL_FAILURE(SetLinger(6));
    ASSERT_NO_FATAL_FAILURE(ProbeExits());
    pid_t server = ServerPid();
    ASSERT_NE(server, 0) << "the server stays up after its last process";
    ASSERT_NO_FATAL_FAILURE(ProbeExits());
    EXPECT_EQ(ServerPid(), server) << "the second program found the same server";
    EXPECT_TRUE(EndsWithin(server, 20s)) << "the server ends after the linger without a process";
    EXPECT_FALSE(std::filesystem::exists(m_prefix / "server.sock"));
}

// The linger holds: round after round, the next program within it reaches the same server,
// and a stray start of a server does not take the place of the one that runs.
TEST_F(MachineServer, EveryProgramWithinTheLingerReachesTheSameServer)
{
    ASSERT_NO_FATAL_FAILURE(ProbeExits());
    pid_t server = ServerPid();
    ASSERT_NE(server, 0);
    for (int round = 0; round < 5; ++round)
    {
        SCOPED_TRACE(round);
        std::this_thread::sleep_for(1s);
        auto stray = Winsim({"server"});
        EXPECT_EQ(stray.status, 0) << stray.output;
        ASSERT_NO_FATAL_FAILURE(ProbeExits());
        EXPECT_EQ(ServerPid(), server);
    }
}

TEST_F(MachineServer, StopAndARemovedMachineEndTheServer)
{
    ASSERT_NO_FATAL_FAILURE(ProbeExits());
    pid_t server = ServerPid();
    ASSERT_NE(server, 0);
    auto stop = Winsim({"server", "--stop"});
    EXPECT_EQ(stop.status, 0) << stop.output;
    EXPECT_TRUE(EndsWithin(server, 2s)) << "--stop returns once the server has gone";
    EXPECT_EQ(Winsim({"server", "--stop"}).status, 0) << "stopping no server is no error";

    ASSERT_NO_FATAL_FAILURE(ProbeExits());
    server = ServerPid();
    ASSERT_NE(server, 0);
    std::filesystem::remove_all(m_prefix);
    EXPECT_TRUE(EndsWithin(server, 4s)) << "a server whose machine folder has gone ends";
}

// Killed, or ended by SIGTERM or SIGINT (as `winsim server --stop` ends it), the server takes
// the programs it started with it, and the next program starts a new one.
TEST_F(MachineServer, TheMachinesProcessesEndWithAKilledOrSignalledServer)
{
    std::string prefix = "WINSIM_PREFIX=" + m_prefix.string();
    std::string tool = (BinDir() / "winsim").string();
    std::vector<char*> env{prefix.data()};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "WINSIM_PREFIX=", 14) != 0)
            env.push_back(*e);
    env.push_back(nullptr);
    for (int signal : {SIGKILL, SIGTERM, SIGINT})
    {
        SCOPED_TRACE(strsignal(signal));
        ASSERT_NO_FATAL_FAILURE(EndsWithTheServer(tool, env, signal));
    }
}

// Connections that never say hello, past the server's descriptor limit: the server neither
// spins on its listening socket nor shuts out the machine's programs.
TEST_F(MachineServer, SilentConnectionsAtTheDescriptorLimitNeitherSpinNorStarveTheMachine)
{
    std::string tool = (BinDir() / "winsim").string();
    auto started = Run("/bin/sh", {"-c", "ulimit -n 64 && exec \"$0\" server", tool});
    ASSERT_EQ(started.status, 0) << started.output;
    pid_t server = ServerPid();
    ASSERT_NE(server, 0);
    std::vector<int> flood;
    for (int i = 0; i < 100; ++i)
        if (int fd = Connect(SOCK_NONBLOCK); fd >= 0)
            flood.push_back(fd);
    EXPECT_GT(flood.size(), 64u);
    std::this_thread::sleep_for(300ms);
    long before = CpuTicks(server);
    std::this_thread::sleep_for(1s);
    EXPECT_LT(CpuTicks(server) - before, sysconf(_SC_CLK_TCK) / 4) << "the server idles at its limit";
    auto run = Run("/usr/bin/timeout", {"-s", "KILL", "10", tool, "run", "C:\\Tests\\probe.exe", "exit", "0"});
    EXPECT_EQ(run.status, 0) << run.output;
    for (int fd : flood)
        close(fd);
}

namespace
{
// `winsim hold` started from the host ends with its server, killed or stopped, as the
// machine's processes do: the object it held is gone with the server.
TEST_F(MachineServer, AHolderEndsWithItsServer)
{
    for (bool kill : {true, false})
    {
        SCOPED_TRACE(kill ? "killed" : "stopped");
        rxtest::BackgroundTool hold(BinDir(), m_prefix, {"hold", "mutex", "Global\\Held"});
        ASSERT_EQ(hold.Line().rfind("holding mutex", 0), 0u) << hold.Line();
        pid_t server = ServerPid();
        ASSERT_NE(server, 0);
        if (kill)
            ASSERT_EQ(::kill(server, SIGKILL), 0);
        else
            ASSERT_EQ(Winsim({"server", "--stop"}).status, 0);
        EXPECT_TRUE(EndsWithin(hold.Pid(), 3s)) << "the holder ends with the server";
    }
}
} // namespace

namespace
{
// A standard user's thousand waiting threads (each a connection of its own) cannot make the
// server, under a descriptor bound of 1024, refuse an administrator: those beyond the user's
// share fail with ERROR_NOT_ENOUGH_QUOTA, and the administrator's program runs and the process
// list answers as on an idle machine.
TEST_F(MachineServer, AStandardUsersThreadsLeaveTheServerToTheOthers)
{
    ASSERT_EQ(Winsim({"user", "add", "bob"}).status, 0);
    const std::string tool = (BinDir() / "winsim").string();
    ASSERT_EQ(Winsim({"server", "--stop"}).status, 0);
    auto started = Run("/bin/sh", {"-c", "ulimit -n 1024 && exec \"$0\" server", tool});
    ASSERT_EQ(started.status, 0) << started.output;
    pid_t server = ServerPid();
    ASSERT_NE(server, 0);
    auto timed = [this](const std::vector<std::string>& args, rxtest::RunResult& result) {
        auto start = std::chrono::steady_clock::now();
        result = Winsim(args);
        return std::chrono::steady_clock::now() - start;
    };
    rxtest::RunResult result;
    auto idle = timed({"run", "C:\\Tests\\probe.exe", "exit", "0"}, result);
    ASSERT_EQ(result.status, 0) << result.output;

    const auto flood = m_prefix / "flood.out";
    auto spawned = Run("/bin/sh", {"-c", "\"$0\" run --user bob 'C:\\Tests\\probe.exe' wait-threads 1000 "
                                         "'Global\\Flood' 8000 >\"$1\" 2>&1 &",
                                   tool, flood.string()});
    ASSERT_EQ(spawned.status, 0) << spawned.output;
    // Until the server holds the user's share (a quarter of its connections) or more.
    auto descriptors = [server] {
        size_t count = 0;
        for ([[maybe_unused]] auto& entry :
             std::filesystem::directory_iterator("/proc/" + std::to_string(server) + "/fd"))
            ++count;
        return count;
    };
    for (auto end = std::chrono::steady_clock::now() + 5s; std::chrono::steady_clock::now() < end && descriptors() < 240;)
        std::this_thread::sleep_for(20ms);
    EXPECT_GE(descriptors(), 240u) << "the threads wait on connections of their own";

    auto busy = timed({"run", "C:\\Tests\\probe.exe", "exit", "0"}, result);
    EXPECT_EQ(result.status, 0) << result.output;
    EXPECT_LT(busy, idle * 3 + 1s) << "idle " << std::chrono::duration_cast<std::chrono::milliseconds>(idle).count()
                                   << " ms, beside the threads "
                                   << std::chrono::duration_cast<std::chrono::milliseconds>(busy).count() << " ms";
    EXPECT_EQ(Winsim({"ps"}).status, 0);

    std::string said;
    for (auto end = std::chrono::steady_clock::now() + 30s;
         std::chrono::steady_clock::now() < end && said.find("waited") == std::string::npos;)
    {
        std::this_thread::sleep_for(100ms);
        std::ifstream in(flood);
        said.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    long waited = -1, failed = -1, quota = -1;
    const size_t line = said.find("waited ");
    ASSERT_NE(line, std::string::npos) << said;
    ASSERT_EQ(std::sscanf(said.c_str() + line, "waited %ld failed %ld quota %ld", &waited, &failed, &quota), 3) << said;
    EXPECT_EQ(waited + failed, 1000);
    EXPECT_GT(quota, 0) << "the threads beyond the user's share are refused";
    EXPECT_EQ(quota, failed) << "for the quota alone";
    EXPECT_GT(waited, 100) << "the user keeps his share";
}
} // namespace

namespace
{
// Programs the host runs on a standard user's behalf are charged to his share, as his own
// are: forty `winsim run --user bob` at once, under a server that takes some thirty
// connections, leave the administrator's program its run.
TEST_F(MachineServer, HostRunsForAStandardUserAreChargedToHisShare)
{
    ASSERT_EQ(Winsim({"user", "add", "bob"}).status, 0);
    const std::string tool = (BinDir() / "winsim").string();
    ASSERT_EQ(Winsim({"server", "--stop"}).status, 0);
    auto started = Run("/bin/sh", {"-c", "ulimit -n 64 && exec \"$0\" server", tool});
    ASSERT_EQ(started.status, 0) << started.output;
    auto flood = Run("/bin/sh", {"-c", "for i in $(seq 40); do \"$0\" run --user bob 'C:\\Tests\\probe.exe' sleep 8000 "
                                       ">/dev/null 2>&1 & done",
                                 tool});
    ASSERT_EQ(flood.status, 0) << flood.output;
    std::this_thread::sleep_for(2s);
    auto run = Run("/usr/bin/timeout", {"-s", "KILL", "10", tool, "run", "C:\\Tests\\probe.exe", "exit", "0"});
    EXPECT_EQ(run.status, 0) << run.output;
}
} // namespace
