#pragma once

// What the benchmark programs share: the rate each benchmark reports, and the table printed at
// the end that sets each measured rate against the rate of its plain reference loop, taken in
// the same run.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace vqbench {

// Reports `perIteration` things done in each iteration as a rate per second.
inline void SetRate(benchmark::State& state, const char* counter, std::int64_t perIteration) {
    state.counters[counter] = benchmark::Counter(
        static_cast<double>(perIteration * state.iterations()), benchmark::Counter::kIsRate);
}

// Three real-time repetitions in milliseconds, reported as their aggregates: the shape of the
// map benchmarks, whose single runs vary with the machine's other work.
inline void ThreeRealTimeRepetitions(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)->Repetitions(3)->ReportAggregatesOnly(true)->UseRealTime();
}

// A measured benchmark and the reference it is set against, by their registered names.
struct RatioPair {
    const char* measured;
    const char* reference;
};

// The closing table.
struct RatioTable {
    const char* counter;  // the rate compared, also the title of its column
    const char* title;    // the title of the column of names
    std::vector<RatioPair> pairs;
    int nameWidth = 20;
    int rateWidth = 14;
    int ratioDecimals = 3;
    std::string note{};  // printed after the titles
};

// Shows the runs as usual and keeps the median rate of each benchmark's repetitions for the
// ratios printed at the end (the machine may be shared: medians resist the odd slow run).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    explicit RatioReporter(RatioTable table) : table_(std::move(table)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            auto it = run.counters.find(table_.counter);
            if (it == run.counters.end()) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (median || run.run_type == Run::RT_Iteration) {
                rates_[run.run_name.function_name] = it->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const {
        const RatioTable& t = table_;
        std::printf("\n%-*s %*s %*s %8s%s\n", t.nameWidth, t.title, t.rateWidth, t.counter,
                    t.rateWidth, "reference/s", "ratio", t.note.c_str());
        for (const auto& [measured, reference] : t.pairs) {
            auto m = rates_.find(measured);
            auto r = rates_.find(reference);
            if (m == rates_.end() || r == rates_.end() || r->second <= 0) continue;
            std::printf("%-*s %*.4g %*.4g %8.*f\n", t.nameWidth, measured, t.rateWidth, m->second,
                        t.rateWidth, r->second, t.ratioDecimals, m->second / r->second);
        }
    }

private:
    RatioTable table_;
    std::map<std::string, double> rates_;
};

// The end of a benchmark program's main, after the benchmarks are registered: runs them and
// prints the table.
inline int RunWithRatios(RatioTable table) {
    RatioReporter reporter(std::move(table));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}

}  // namespace vqbench
