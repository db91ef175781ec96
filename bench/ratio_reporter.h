// A console reporter that, after the runs, prints the time per iteration of some runs as a
// ratio of another's: "<label>: <ratio>" for each (numerator, denominator) pair given.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench
{
struct Ratio
{
    std::string label;
    std::string numerator;
    std::string denominator;
};

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    explicit RatioReporter(std::vector<Ratio> ratios) : m_ratios(std::move(ratios)) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs)
            m_times[run.benchmark_name()] = run.GetAdjustedRealTime();
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& r : m_ratios)
        {
            auto n = m_times.find(r.numerator), d = m_times.find(r.denominator);
            if (n != m_times.end() && d != m_times.end() && d->second > 0)
                std::printf("%s: %.2f\n", r.label.c_str(), n->second / d->second);
        }
    }

private:
    std::vector<Ratio> m_ratios;
    std::map<std::string, double> m_times;
};
} // namespace bench
