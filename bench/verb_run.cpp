// What a verb run costs with the machine server already up against one that starts it:
// repeated whole-program runs of `winsim run RXMdCt.exe /Admin` on a provisioned machine,
// cold (the server stopped before each run, outside the timing) and warm (the server still up
// from the run before), each beside runs of /bin/true, the cost of starting any program at all,
// taken in turn with it so that their ratio compares runs made at the same moment.
// Also `winsim run` of a program of the machine that does nothing (the layer linked, main
// returns), with the server up: what a run costs before the program does anything;
// `winsim ps`, the tool's own start with one request; and the verb run, server up, beside a
// standard user's program that writes a large registry value and then a small one in a loop:
// what another user's writes cost the administrator's verb.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"
#include "programs.h"

#include <chrono>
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

// Starts the program with its output thrown away: its pid, 0 when it did not start.
pid_t StartQuietly(const std::string& program, std::vector<std::string> args)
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
    return rc == 0 ? pid : 0;
}

// Runs the program with its output thrown away; false when it did not end with status 0.
bool RunQuietly(const std::string& program, std::vector<std::string> args)
{
    const pid_t pid = StartQuietly(program, std::move(args));
    int status = 0;
    if (pid == 0 || waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

const std::string kVerb = "C:\\Program Files\\Korvalenti\\Brindlex\\RXMdCt.exe";
const std::string kEmptyProgram = "C:\\Bench\\idle.exe";

std::string Winsim()
{
    return (BinDir() / "winsim").string();
}

double SecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times `run` in each iteration, and /bin/true beside it, so that the row and its baseline are
// taken at the same moments, under the same load. The row's time is its own wall time (manual
// time: the iterations are counted by it, not by the CPU time of this process, which waits);
// "per_true" is the ratio of the row's total to the baseline's. `before`, when given, runs
// ahead of each iteration outside the timing.
template <class Run, class Before = bool (*)()>
void BesideTrue(benchmark::State& state, Run run, Before before = [] { return true; })
{
    double own = 0, baseline = 0;
    for (auto _ : state)
    {
        if (!before())
        {
            state.SkipWithError("the preparation failed");
            break;
        }
        auto start = std::chrono::steady_clock::now();
        const bool ran = run();
        const double seconds = SecondsSince(start);
        start = std::chrono::steady_clock::now();
        const bool based = RunQuietly("/bin/true", {});
        baseline += SecondsSince(start);
        if (!ran || !based)
        {
            state.SkipWithError(ran ? "/bin/true failed" : "the run failed");
            break;
        }
        own += seconds;
        state.SetIterationTime(seconds);
    }
    if (baseline > 0)
        state.counters["per_true"] = own / baseline;
}

bool RunVerb()
{
    return RunQuietly(Winsim(), {"run", kVerb, "/Admin"});
}

void VerbRunCold(benchmark::State& state)
{
    BesideTrue(state, RunVerb, [] { return RunQuietly(Winsim(), {"server", "--stop"}); });
}
BENCHMARK(VerbRunCold)->UseManualTime()->Unit(benchmark::kMillisecond);

void VerbRunWarm(benchmark::State& state)
{
    RunVerb(); // the server is up from here on
    BesideTrue(state, RunVerb);
}
BENCHMARK(VerbRunWarm)->UseManualTime()->Unit(benchmark::kMillisecond);

void EmptyRunWarm(benchmark::State& state)
{
    RunQuietly(Winsim(), {"run", kEmptyProgram}); // the server is up from here on
    BesideTrue(state, [] { return RunQuietly(Winsim(), {"run", kEmptyProgram}); });
}
BENCHMARK(EmptyRunWarm)->UseManualTime()->Unit(benchmark::kMillisecond);

void ProcessListWarm(benchmark::State& state)
{
    RunQuietly(Winsim(), {"ps"}); // the server is up from here on
    BesideTrue(state, [] { return RunQuietly(Winsim(), {"ps"}); });
}
BENCHMARK(ProcessListWarm)->UseManualTime()->Unit(benchmark::kMillisecond);

// A standard user's writer: a 64 MB value under his HKCU, then a small value again and again.
void VerbRunBesideAWriter(benchmark::State& state)
{
    const pid_t writer =
        StartQuietly(Winsim(), {"run", "--user", "bob", "C:\\Bench\\probe.exe", "write-loop", "3600", "64"});
    RunVerb(); // the server is up from here on
    sleep(2);  // and the writer's large value written: the timing is of its steady small writes
    if (writer)
        BesideTrue(state, RunVerb);
    else
        state.SkipWithError("the writer did not start");
    // The machine's processes end with its server.
    RunQuietly(Winsim(), {"server", "--stop"});
    if (writer)
        waitpid(writer, nullptr, 0);
}
BENCHMARK(VerbRunBesideAWriter)->UseManualTime()->Unit(benchmark::kMillisecond);

// The baseline alone: what starting any program costs.
void TrueRun(benchmark::State& state)
{
    for (auto _ : state)
        if (!RunQuietly("/bin/true", {}))
            state.SkipWithError("/bin/true failed");
}
BENCHMARK(TrueRun)->UseRealTime()->Unit(benchmark::kMillisecond);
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
    // The standard user's writer, as C:\Bench\probe.exe.
    if (!ec)
        std::filesystem::copy_file(BinDir() / "kernel_probe", bench / "probe.exe",
                                   std::filesystem::copy_options::overwrite_existing, ec);
    if (ec || !RunQuietly(Winsim(), {"user", "add", "bob"}))
        return 2;

    benchmark::Initialize(&argc, argv);
    // The rows against /bin/true are the ratios each row took beside it ("per_true").
    bench::RatioReporter reporter(
        {{"verb run, server up / server started", "VerbRunWarm/manual_time", "VerbRunCold/manual_time"},
         {"verb run beside another user's writer / server up", "VerbRunBesideAWriter/manual_time",
          "VerbRunWarm/manual_time"}},
        {{"verb run, server started / /bin/true", "VerbRunCold/manual_time", "per_true"},
         {"verb run, server up / /bin/true", "VerbRunWarm/manual_time", "per_true"},
         {"empty program's run, server up / /bin/true", "EmptyRunWarm/manual_time", "per_true"},
         {"winsim ps, server up / /bin/true", "ProcessListWarm/manual_time", "per_true"},
         {"verb run beside another user's writer / /bin/true", "VerbRunBesideAWriter/manual_time", "per_true"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
