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
        // With --benchmark_repetitions, the median of a run's repetitions stands for it.
        for (const auto& run : runs)
        {
            if (run.run_type == Run::RT_Iteration)
                m_times[run.run_name.str()] = run.GetAdjustedRealTime();
            else if (run.aggregate_name == "median")
                m_medians[run.run_name.str()] = run.GetAdjustedRealTime();
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        for (const auto& r : m_ratios)
        {
            double n = Time(r.numerator), d = Time(r.denominator);
            if (n > 0 && d > 0)
                std::printf("%s: %.2f\n", r.label.c_str(), n / d);
        }
    }

private:
    // The run's time per iteration: its median when it was repeated; 0 when it did not run.
    double Time(const std::string& name) const
    {
        for (const auto* times : {&m_medians, &m_times})
            if (auto found = times->find(name); found != times->end())
                return found->second;
        return 0;
    }

    std::vector<Ratio> m_ratios;
    std::map<std::string, double> m_times;
    std::map<std::string, double> m_medians;
};
} // namespace bench
