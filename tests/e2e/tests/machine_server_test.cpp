// The machine server's life: it stays up a while for the next program, ends after the linger,
// on `winsim server --stop` or when its machine is removed, and takes the machine's processes
// with it when it is killed.
#include "../machine_fixture.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <spawn.h>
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

class MachineServer : public e2e::MachineTest
{
protected:
    void SetUp() override
    {
        MachineTest::SetUp();
        ASSERT_EQ(Winsim({"init"}).status, 0);
        CopyProgram("kernel_probe", "Tests/probe.exe");
    }

    // The pid of the server listening at the machine's socket, 0 when none does.
    pid_t ServerPid() const
    {
        int fd = socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = (m_prefix / "server.sock").string();
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        pid_t pid = 0;
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        {
            ucred peer{};
            socklen_t length = sizeof peer;
            if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0)
                pid = peer.pid;
        }
        close(fd);
        return pid;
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
};
} // namespace

TEST_F(MachineServer, TheNextProgramFindsTheServerRunningUntilTheLingerEnds)
{
    ASSERT_NO_FATAL_FAILURE(SetLinger(2));
    ASSERT_NO_FATAL_FAILURE(ProbeExits());
    pid_t server = ServerPid();
    ASSERT_NE(server, 0) << "the server stays up after its last process";
    ASSERT_NO_FATAL_FAILURE(ProbeExits());
    EXPECT_EQ(ServerPid(), server) << "the second program found the same server";
    EXPECT_TRUE(EndsWithin(server, 6s)) << "the server ends after the linger without a process";
    EXPECT_FALSE(std::filesystem::exists(m_prefix / "server.sock"));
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

TEST_F(MachineServer, TheMachinesProcessesEndWithAKilledServer)
{
    std::string prefix = "WINSIM_PREFIX=" + m_prefix.string();
    std::string tool = (BinDir() / "winsim").string();
    std::vector<char*> env{prefix.data()};
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "WINSIM_PREFIX=", 14) != 0)
            env.push_back(*e);
    env.push_back(nullptr);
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

    ASSERT_EQ(kill(server, SIGKILL), 0);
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
