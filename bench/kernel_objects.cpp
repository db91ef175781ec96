// What the machine's kernel objects cost against their host counterparts: an uncontended
// wait and release of a named mutex (a round trip to the machine server each) against a
// pthread mutex and against two plain round trips over a SOCK_SEQPACKET socket to another
// process, an open of an existing named mutex against one such round trip, a named mutex's
// whole life (create, wait, release, close: four round trips) against four round trips over
// a pair of pipes, and starting a
// trivial program with CreateProcessW, waiting for it and reading its exit code against
// posix_spawn and waitpid of the same program; and the end of a program that took a mutex
// 10,000 times against the end of one that took it once.
#include <benchmark/benchmark.h>

#include <handleapi.h>
#include <processthreadsapi.h>
#include <synchapi.h>

#include "ratio_reporter.h"
#include "temporary_machine.h"

#include <winsim/testing.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <pthread.h>
#include <spawn.h>
#include <string>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <vector>
#include <unistd.h>

extern char** environ;

namespace
{
// The trivial program: the layer's test program, which returns the code it is given.
std::filesystem::path ProbeOnHost()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path() / "kernel_probe";
}

void NamedMutexWaitRelease(benchmark::State& state)
{
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Local\\bench-kernel-objects");
    for (auto _ : state)
    {
        WaitForSingleObject(mutex, INFINITE);
        ReleaseMutex(mutex);
    }
    CloseHandle(mutex);
}
BENCHMARK(NamedMutexWaitRelease);

// Another process that answers every message it receives with the same bytes, as a server
// that does no work would; `throughEpoll`: it waits for each message with epoll_wait before
// reading it, as the machine server, which serves many connections, does.
class EchoProcess
{
public:
    explicit EchoProcess(bool throughEpoll = false)
    {
        int pair[2];
        if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0)
        {
            close(pair[0]);
            int epoll = throughEpoll ? epoll_create1(EPOLL_CLOEXEC) : -1;
            epoll_event watched{};
            watched.events = EPOLLIN;
            watched.data.fd = pair[1];
            if (epoll >= 0 && epoll_ctl(epoll, EPOLL_CTL_ADD, pair[1], &watched) != 0)
                _exit(1);
            char buffer[256];
            ssize_t n;
            for (;;)
            {
                epoll_event ready{};
                if (epoll >= 0 && epoll_wait(epoll, &ready, 1, -1) < 0)
                    continue; // interrupted
                if ((n = recv(pair[1], buffer, sizeof buffer, 0)) <= 0)
                    break;
                send(pair[1], buffer, static_cast<size_t>(n), MSG_NOSIGNAL);
            }
            _exit(0);
        }
        close(pair[1]);
        m_fd = pair[0];
    }
    ~EchoProcess()
    {
        close(m_fd);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }
    bool RoundTrip()
    {
        char message[16] = "wait or release";
        return send(m_fd, message, sizeof message, MSG_NOSIGNAL) == sizeof message &&
               recv(m_fd, message, sizeof message, 0) == sizeof message;
    }

private:
    int m_fd = -1;
    pid_t m_pid = -1;
};

void SeqpacketRoundTrip(benchmark::State& state)
{
    EchoProcess echo;
    for (auto _ : state)
        if (!echo.RoundTrip())
            state.SkipWithError("the echo process is gone");
}
BENCHMARK(SeqpacketRoundTrip);

void SeqpacketTwoRoundTrips(benchmark::State& state)
{
    EchoProcess echo;
    for (auto _ : state)
        if (!echo.RoundTrip() || !echo.RoundTrip())
            state.SkipWithError("the echo process is gone");
}
BENCHMARK(SeqpacketTwoRoundTrips);

// The exchange under a named mutex's life: four requests, each waited for through epoll.
void SeqpacketEpollFourRoundTrips(benchmark::State& state)
{
    EchoProcess echo(true);
    for (auto _ : state)
        if (!echo.RoundTrip() || !echo.RoundTrip() || !echo.RoundTrip() || !echo.RoundTrip())
            state.SkipWithError("the echo process is gone");
}
BENCHMARK(SeqpacketEpollFourRoundTrips);

// A mutex made for one take and closed after it: its name is made and forgotten each time.
void NamedMutexLife(benchmark::State& state)
{
    for (auto _ : state)
    {
        HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Local\\bench-kernel-life");
        if (!mutex)
        {
            state.SkipWithError("CreateMutexW failed");
            break;
        }
        WaitForSingleObject(mutex, INFINITE);
        ReleaseMutex(mutex);
        CloseHandle(mutex);
    }
}
BENCHMARK(NamedMutexLife);

// Another process that answers every message it reads from one pipe on the other.
class PipeEchoProcess
{
public:
    PipeEchoProcess()
    {
        int toChild[2], fromChild[2];
        if (pipe2(toChild, O_CLOEXEC) != 0)
            return;
        if (pipe2(fromChild, O_CLOEXEC) != 0)
        {
            close(toChild[0]);
            close(toChild[1]);
            return;
        }
        m_pid = fork();
        if (m_pid == 0)
        {
            close(toChild[1]);
            close(fromChild[0]);
            char buffer[256];
            ssize_t n;
            while ((n = read(toChild[0], buffer, sizeof buffer)) > 0)
                if (write(fromChild[1], buffer, static_cast<size_t>(n)) != n)
                    break;
            _exit(0);
        }
        close(toChild[0]);
        close(fromChild[1]);
        m_out = toChild[1];
        m_in = fromChild[0];
    }
    ~PipeEchoProcess()
    {
        close(m_out);
        close(m_in);
        if (m_pid > 0)
            waitpid(m_pid, nullptr, 0);
    }
    bool RoundTrip()
    {
        char message[16] = "wait or release";
        return write(m_out, message, sizeof message) == sizeof message &&
               read(m_in, message, sizeof message) == sizeof message;
    }

private:
    int m_out = -1;
    int m_in = -1;
    pid_t m_pid = -1;
};

void PipeFourRoundTrips(benchmark::State& state)
{
    PipeEchoProcess echo;
    for (auto _ : state)
        if (!echo.RoundTrip() || !echo.RoundTrip() || !echo.RoundTrip() || !echo.RoundTrip())
            state.SkipWithError("the echo process is gone");
}
BENCHMARK(PipeFourRoundTrips);

// The open alone: the handles are closed in batches outside the timing.
void OpenExistingNamedMutex(benchmark::State& state)
{
    HANDLE mutex = CreateMutexW(nullptr, FALSE, u"Local\\bench-kernel-open");
    std::vector<HANDLE> opened;
    opened.reserve(1024);
    auto closeAll = [&] {
        for (HANDLE h : opened)
            CloseHandle(h);
        opened.clear();
    };
    for (auto _ : state)
    {
        opened.push_back(OpenMutexW(SYNCHRONIZE, FALSE, u"Local\\bench-kernel-open"));
        if (opened.size() == 1024)
        {
            state.PauseTiming();
            closeAll();
            state.ResumeTiming();
        }
    }
    closeAll();
    CloseHandle(mutex);
}
BENCHMARK(OpenExistingNamedMutex);

void PthreadMutexLockUnlock(benchmark::State& state)
{
    pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
    for (auto _ : state)
    {
        pthread_mutex_lock(&mutex);
        pthread_mutex_unlock(&mutex);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PthreadMutexLockUnlock);

// Starts a program of the machine from its command line; false when it could not start.
bool StartProgram(std::u16string line, PROCESS_INFORMATION& info)
{
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    info = PROCESS_INFORMATION{};
    return CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info) != FALSE;
}

void CreateProcessWaitExitCode(benchmark::State& state)
{
    for (auto _ : state)
    {
        PROCESS_INFORMATION info{};
        if (!StartProgram(u"C:\\Bench\\probe.exe exit 0", info))
        {
            state.SkipWithError("CreateProcessW failed");
            break;
        }
        WaitForSingleObject(info.hProcess, INFINITE);
        DWORD code = 0;
        GetExitCodeProcess(info.hProcess, &code);
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
}
BENCHMARK(CreateProcessWaitExitCode)->Unit(benchmark::kMillisecond);

// From the moment the program has done its takes to the moment its end is seen.
void ProcessEndAfterTakes(benchmark::State& state)
{
    HANDLE ready = CreateEventW(nullptr, FALSE, FALSE, u"Local\\bench-takes-done");
    std::string takes = std::to_string(state.range(0));
    const std::u16string command =
        u"C:\\Bench\\probe.exe take-mutex Local\\bench-takes " + std::u16string(takes.begin(), takes.end()) +
        u" Local\\bench-takes-done";
    for (auto _ : state)
    {
        PROCESS_INFORMATION info{};
        if (!StartProgram(command, info))
        {
            state.SkipWithError("CreateProcessW failed");
            break;
        }
        WaitForSingleObject(ready, INFINITE);
        auto start = std::chrono::steady_clock::now();
        WaitForSingleObject(info.hProcess, INFINITE);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    CloseHandle(ready);
}
BENCHMARK(ProcessEndAfterTakes)->Arg(1)->Arg(10000)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

void PosixSpawnWaitpid(benchmark::State& state)
{
    std::string program = ProbeOnHost().string();
    char arg0[] = "probe", arg1[] = "exit", arg2[] = "0";
    char* argv[] = {arg0, arg1, arg2, nullptr};
    for (auto _ : state)
    {
        pid_t pid = 0;
        if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
        {
            state.SkipWithError("posix_spawn failed");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
}
BENCHMARK(PosixSpawnWaitpid)->Unit(benchmark::kMillisecond);
} // namespace

// A machine of its own in a temporary folder, with the trivial program installed as
// C:\Bench\probe.exe.
int main(int argc, char** argv)
{
    rxtest::TemporaryMachine machine("winsim-bench", true);
    if (!machine.Ok())
        return 2;
    std::filesystem::path probe;
    DWORD error;
    if (!winsim::testing::HostPath(u"C:\\Bench\\probe.exe", probe, error))
        return 2;
    std::filesystem::create_directories(probe.parent_path());
    std::filesystem::copy_file(ProbeOnHost(), probe);

    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter(
        {{"named mutex wait + release / pthread lock + unlock", "NamedMutexWaitRelease", "PthreadMutexLockUnlock"},
         {"named mutex wait + release / two SOCK_SEQPACKET round trips", "NamedMutexWaitRelease",
          "SeqpacketTwoRoundTrips"},
         {"open of an existing named mutex / one SOCK_SEQPACKET round trip", "OpenExistingNamedMutex",
          "SeqpacketRoundTrip"},
         {"named mutex create + wait + release + close / four pipe round trips", "NamedMutexLife",
          "PipeFourRoundTrips"},
         {"four SOCK_SEQPACKET round trips through epoll / four pipe round trips", "SeqpacketEpollFourRoundTrips",
          "PipeFourRoundTrips"},
         {"named mutex create + wait + release + close / four SOCK_SEQPACKET round trips through epoll",
          "NamedMutexLife", "SeqpacketEpollFourRoundTrips"},
         {"CreateProcessW + wait + exit code / posix_spawn + waitpid", "CreateProcessWaitExitCode",
          "PosixSpawnWaitpid"},
         {"end of a process after 10,000 mutex takes / after one", "ProcessEndAfterTakes/10000/iterations:20/manual_time",
          "ProcessEndAfterTakes/1/iterations:20/manual_time"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
