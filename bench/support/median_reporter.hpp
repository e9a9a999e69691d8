// Console output as usual, plus the median of each benchmark by name, so a
// run can print its ratios once every repetition is in.
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

namespace orv::bench {

class MedianReporter : public benchmark::ConsoleReporter {
public:
    MedianReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const auto& r : runs) {
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median") {
                medians[r.run_name.function_name] = r.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // 0 when the benchmark did not run (filtered out or failed).
    double median(const std::string& name) const {
        auto it = medians.find(name);
        return it == medians.end() ? 0 : it->second;
    }

    std::map<std::string, double> medians;
};

// Runs the registered benchmarks with their repetitions interleaved at
// random, so the machine's drift spreads evenly over every benchmark.
inline void run_interleaved(int argc, char** argv, MedianReporter& reporter) {
    std::vector<char*> args(argv, argv + argc);
    std::string interleave = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave.data());
    int args_count = static_cast<int>(args.size());
    benchmark::Initialize(&args_count, args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
}

}  // namespace orv::bench
