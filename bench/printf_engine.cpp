// The layer's printf engine formatting a typical trace line, against the C library's swprintf
// of the same line. After both runs the program prints the engine's time as a ratio of the C
// library's.
#include <windows.h>

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cwchar>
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
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter({{"engine / swprintf time ratio", "EngineTraceLine", "HostTraceLine"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
