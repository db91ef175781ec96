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

// A ratio a run took itself (a counter of it, such as its time beside a baseline's taken in
// turn with it): "<label>: <counter>".
struct CounterRatio
{
    std::string label;
    std::string run;
    std::string counter;
};

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    explicit RatioReporter(std::vector<Ratio> ratios, std::vector<CounterRatio> counters = {})
        : m_ratios(std::move(ratios)), m_counterRatios(std::move(counters))
    {
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        // With --benchmark_repetitions, the median of a run's repetitions stands for it.
        for (const auto& run : runs)
        {
            const bool median = run.run_type != Run::RT_Iteration && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median)
                continue;
            (median ? m_medians : m_times)[run.run_name.str()] = run.GetAdjustedRealTime();
            for (const auto& [name, counter] : run.counters)
                (median ? m_medians : m_times)[run.run_name.str() + "#" + name] = counter.value;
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
        for (const auto& r : m_counterRatios)
            if (double value = Time(r.run + "#" + r.counter); value > 0)
                std::printf("%s: %.2f\n", r.label.c_str(), value);
    }

private:
    // The run's time per iteration (or "<run>#<counter>", its counter): its median when it
    // was repeated; 0 when it did not run.
    double Time(const std::string& name) const
    {
        for (const auto* times : {&m_medians, &m_times})
            if (auto found = times->find(name); found != times->end())
                return found->second;
        return 0;
    }

    std::vector<Ratio> m_ratios;
    std::vector<CounterRatio> m_counterRatios;
    std::map<std::string, double> m_times;
    std::map<std::string, double> m_medians;
};
} // namespace bench
