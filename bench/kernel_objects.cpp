// What the machine's kernel objects cost against their host counterparts: an uncontended
// wait and release of a named mutex (a round trip to the machine server each) against a
// pthread mutex, and starting a trivial program with CreateProcessW, waiting for it and
// reading its exit code against posix_spawn and waitpid of the same program.
#include <benchmark/benchmark.h>

#include <handleapi.h>
#include <processthreadsapi.h>
#include <synchapi.h>

#include "core/paths.h"
#include "ratio_reporter.h"
#include "temporary_machine.h"

#include <cstdlib>
#include <filesystem>
#include <pthread.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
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

void CreateProcessWaitExitCode(benchmark::State& state)
{
    for (auto _ : state)
    {
        std::u16string line = u"C:\\Bench\\probe.exe exit 0";
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION info{};
        if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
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
    bench::TemporaryMachine machine;
    if (!machine.Ok())
        return 2;
    std::filesystem::path probe;
    DWORD error;
    if (!winsim::paths::ToHost(u"C:\\Bench\\probe.exe", probe, error))
        return 2;
    std::filesystem::create_directories(probe.parent_path());
    std::filesystem::copy_file(ProbeOnHost(), probe);

    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter(
        {{"named mutex wait + release / pthread lock + unlock", "NamedMutexWaitRelease", "PthreadMutexLockUnlock"},
         {"CreateProcessW + wait + exit code / posix_spawn + waitpid", "CreateProcessWaitExitCode",
          "PosixSpawnWaitpid"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
