// What a program pays to start when it links the layer: a program that links libwinsim.so
// and does nothing against a trivial C++ program, each started with posix_spawn and waited
// for, side by side.
#include <benchmark/benchmark.h>

#include "ratio_reporter.h"

#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace
{
void StartAndWait(benchmark::State& state, const char* program)
{
    const std::string path = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / program).string();
    char* argv[] = {const_cast<char*>(program), nullptr};
    for (auto _ : state)
    {
        pid_t pid = 0;
        if (posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ) != 0)
        {
            state.SkipWithError("posix_spawn failed");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        {
            state.SkipWithError("the program failed");
            break;
        }
    }
}

void LayerProgram(benchmark::State& state)
{
    StartAndWait(state, "bench_layer_idle");
}
void PlainProgram(benchmark::State& state)
{
    StartAndWait(state, "bench_plain_idle");
}
BENCHMARK(PlainProgram)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(30)->Repetitions(10)->ReportAggregatesOnly(true);
BENCHMARK(LayerProgram)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(30)->Repetitions(10)->ReportAggregatesOnly(true);
} // namespace

int main(int argc, char** argv)
{
    // The repetitions of the two run interleaved, so that a change of the host's load falls
    // on both alike.
    std::vector<char*> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    bench::RatioReporter reporter({{"layer program start / trivial C++ program start", "LayerProgram/iterations:30/repeats:10/real_time",
                                    "PlainProgram/iterations:30/repeats:10/real_time"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
