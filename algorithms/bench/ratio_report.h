#pragma once

// A benchmark main that, after the usual console output, prints for every case measured both as
// "<case>/tesselo" and "<case>/opencv" the ratio of their real times (above 1: tesselo is slower),
// taking the medians when the run has repetitions.
// Include it from exactly one source of a benchmark program, in place of benchmark_main.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace tesselo_bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // With repetitions the median stands for the case; without, the single run does.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.error_occurred || (run.run_type != Run::RT_Iteration && !median)) {
                continue;
            }
            const std::string name = run.run_name.str();
            const std::size_t slash = name.rfind('/');
            if (slash == std::string::npos) {
                continue;
            }
            Pair& pair = m_pairs[name.substr(0, slash)];
            const std::string side = name.substr(slash + 1);
            double& slot = side == "tesselo" ? pair.ours : pair.theirs;
            if (side != "tesselo" && side != "opencv") {
                continue;
            }
            if (median || !pair.from_median) {
                slot = run.GetAdjustedRealTime();
            }
            pair.from_median = pair.from_median || median;
        }
    }

    void print_ratios() const {
        std::printf("\n%-58s %12s %12s %8s\n", "case", "tesselo", "opencv", "ratio");
        for (const auto& [name, pair] : m_pairs) {
            if (pair.ours > 0 && pair.theirs > 0) {
                std::printf("%-58s %12.3f %12.3f %8.2f\n", name.c_str(), pair.ours, pair.theirs,
                            pair.ours / pair.theirs);
            }
        }
    }

private:
    struct Pair {
        double ours = 0;
        double theirs = 0;
        bool from_median = false;
    };
    std::map<std::string, Pair> m_pairs;
};

} // namespace tesselo_bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    tesselo_bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
