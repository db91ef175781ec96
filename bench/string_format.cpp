// KvCommon::String::Format of a long text (one "%s" of 100,000 characters), against a copy of
// the same text. After both runs the program prints the format's time as a ratio of the
// copy's; the goal is at most 4.
#include "KvComn_String.h"

#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
const std::u16string& LongText()
{
    static const std::u16string text(100000, u'x');
    return text;
}

void FormatLongText(benchmark::State& state)
{
    const std::u16string& text = LongText();
    for (auto _ : state)
    {
        std::u16string out;
        const bool formatted = KvCommon::String::Format(out, u"%s", text.c_str());
        benchmark::DoNotOptimize(formatted);
        benchmark::DoNotOptimize(out.data());
    }
}

void CopyLongText(benchmark::State& state)
{
    const std::u16string& text = LongText();
    for (auto _ : state)
    {
        std::u16string out = text;
        benchmark::DoNotOptimize(out.data());
    }
}

BENCHMARK(FormatLongText);
BENCHMARK(CopyLongText);
} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter({{"Format / copy time ratio", "FormatLongText", "CopyLongText"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
