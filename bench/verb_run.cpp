// What a verb run costs with the machine server already up against one that starts it:
// repeated whole-program runs of `winsim run RXMdCt.exe /Admin` on a provisioned machine,
// cold (the server stopped before each run, outside the timing) and warm (the server still up
// from the run before), beside runs of /bin/true, the cost of starting any program at all.
// Also `winsim run` of a program of the machine that does nothing (the layer linked, main
// returns), with the server up: what a run costs before the program does anything; and
// `winsim ps`, the tool's own start with one request.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"
#include "programs.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace
{
std::filesystem::path BinDir()
{
    return std::filesystem::read_symlink("/proc/self/exe").parent_path();
}

// Runs the program with its output thrown away; false when it did not end with status 0.
bool RunQuietly(const std::string& program, std::vector<std::string> args)
{
    std::vector<char*> argv;
    args.insert(args.begin(), program);
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = 0;
    int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (rc != 0 || waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const std::string kVerb = "C:\\Program Files\\Korvalenti\\Brindlex\\RXMdCt.exe";

bool RunVerb()
{
    return RunQuietly((BinDir() / "winsim").string(), {"run", kVerb, "/Admin"});
}

void VerbRunCold(benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        bool stopped = RunQuietly((BinDir() / "winsim").string(), {"server", "--stop"});
        state.ResumeTiming();
        if (!stopped || !RunVerb())
            state.SkipWithError("the verb run failed");
    }
}
BENCHMARK(VerbRunCold)->Unit(benchmark::kMillisecond);

void VerbRunWarm(benchmark::State& state)
{
    RunVerb(); // the server is up from here on
    for (auto _ : state)
        if (!RunVerb())
            state.SkipWithError("the verb run failed");
}
BENCHMARK(VerbRunWarm)->Unit(benchmark::kMillisecond);

const std::string kEmptyProgram = "C:\\Bench\\idle.exe";

void EmptyRunWarm(benchmark::State& state)
{
    const std::string winsim = (BinDir() / "winsim").string();
    RunQuietly(winsim, {"run", kEmptyProgram}); // the server is up from here on
    for (auto _ : state)
        if (!RunQuietly(winsim, {"run", kEmptyProgram}))
            state.SkipWithError("the empty program's run failed");
}
BENCHMARK(EmptyRunWarm)->Unit(benchmark::kMillisecond);

void ProcessListWarm(benchmark::State& state)
{
    const std::string winsim = (BinDir() / "winsim").string();
    RunQuietly(winsim, {"ps"}); // the server is up from here on
    for (auto _ : state)
        if (!RunQuietly(winsim, {"ps"}))
            state.SkipWithError("winsim ps failed");
}
BENCHMARK(ProcessListWarm)->Unit(benchmark::kMillisecond);

void TrueRun(benchmark::State& state)
{
    for (auto _ : state)
        if (!RunQuietly("/bin/true", {}))
            state.SkipWithError("/bin/true failed");
}
BENCHMARK(TrueRun)->Unit(benchmark::kMillisecond);
} // namespace

// A provisioned machine of its own in a temporary folder.
int main(int argc, char** argv)
{
    rxtest::TemporaryMachine machine("winsim-bench", true);
    if (!machine.Ok())
        return 2;
    if (rxtest::Provision(machine.Folder()) != 0)
        return 2;
    // The program that does nothing, as C:\Bench\idle.exe.
    const std::filesystem::path bench = std::filesystem::path(std::getenv("WINSIM_PREFIX")) / "drive_c" / "Bench";
    std::error_code ec;
    std::filesystem::create_directories(bench, ec);
    std::filesystem::copy_file(BinDir() / "bench_layer_idle", bench / "idle.exe",
                               std::filesystem::copy_options::overwrite_existing, ec);
    if (ec)
        return 2;

    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter({{"verb run, server up / server started", "VerbRunWarm", "VerbRunCold"},
                                   {"verb run, server started / /bin/true", "VerbRunCold", "TrueRun"},
                                   {"verb run, server up / /bin/true", "VerbRunWarm", "TrueRun"},
                                   {"empty program's run, server up / /bin/true", "EmptyRunWarm", "TrueRun"},
                                   {"winsim ps, server up / /bin/true", "ProcessListWarm", "TrueRun"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
