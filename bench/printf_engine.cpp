// The layer's printf engine formatting a typical trace line, against the C library's swprintf
// of the same line. After both runs the program prints the engine's time as a ratio of the C
// library's.
#include <windows.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cwchar>
#include <map>
#include <string>

namespace
{
const char16_t* const kName = u"KvCommon::Storage::Registry::QueryValue";

void EngineTraceLine(benchmark::State& state)
{
    char16_t buffer[256];
    for (auto _ : state)
    {
        int n = _snwprintf_s(buffer, _countof(buffer), _TRUNCATE, u"*** %s() - dwType=[%u] cbData=[%d] failed. [0x%08x]",
                             kName, 4u, -17, 0x80040201u);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer);
    }
}

void HostTraceLine(benchmark::State& state)
{
    const wchar_t* name = L"KvCommon::Storage::Registry::QueryValue";
    wchar_t buffer[256];
    for (auto _ : state)
    {
        int n = std::swprintf(buffer, 256, L"*** %ls() - dwType=[%u] cbData=[%d] failed. [0x%08x]", name, 4u, -17,
                              0x80040201u);
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(buffer);
    }
}

BENCHMARK(EngineTraceLine);
BENCHMARK(HostTraceLine);

// The console report, then the ratio of the two runs' times per iteration.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto engine = times_.find("EngineTraceLine");
        auto host = times_.find("HostTraceLine");
        if (engine != times_.end() && host != times_.end() && host->second > 0)
            std::printf("engine / swprintf time ratio: %.2f\n", engine->second / host->second);
    }

private:
    std::map<std::string, double> times_;
};
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
