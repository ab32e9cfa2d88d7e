#pragma once

// A benchmark main that, after the usual console output, prints for every case measured both as
// "<case>/tesselo" and "<case>/opencv" the ratio of their real times (above 1: tesselo is slower),
// taking the medians when the run has repetitions, and the ratio of their CPU times, which a busy machine
// disturbs less (left out for cases timed by real time: their CPU time misses their worker threads).
// Include it from exactly one source of a benchmark program, in place of benchmark_main.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <string_view>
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
            std::string name = run.run_name.str();
            // Cases timed by real time carry this suffix after the side's name.
            constexpr std::string_view kRealTime = "/real_time";
            const bool real_time_only = name.ends_with(kRealTime);
            if (real_time_only) {
                name.resize(name.size() - kRealTime.size());
            }
            const std::size_t slash = name.rfind('/');
            if (slash == std::string::npos) {
                continue;
            }
            const std::string side = name.substr(slash + 1);
            if (side != "tesselo" && side != "opencv") {
                continue;
            }
            Pair& pair = m_pairs[name.substr(0, slash)];
            Times& slot = side == "tesselo" ? pair.ours : pair.theirs;
            if (median || !pair.from_median) {
                slot = {run.GetAdjustedRealTime(), run.GetAdjustedCPUTime()};
            }
            pair.real_time_only = pair.real_time_only || real_time_only;
            pair.from_median = pair.from_median || median;
        }
    }

    void print_ratios() const {
        std::printf("\n%-58s %12s %12s %8s %10s\n", "case", "tesselo", "opencv", "ratio", "cpu ratio");
        for (const auto& [name, pair] : m_pairs) {
            if (pair.ours.real > 0 && pair.theirs.real > 0) {
                std::printf("%-58s %12.3f %12.3f %8.2f", name.c_str(), pair.ours.real, pair.theirs.real,
                            pair.ours.real / pair.theirs.real);
                if (pair.real_time_only || !(pair.theirs.cpu > 0)) {
                    std::printf(" %10s\n", "-");
                } else {
                    std::printf(" %10.2f\n", pair.ours.cpu / pair.theirs.cpu);
                }
            }
        }
    }

private:
    struct Times {
        double real = 0;
        double cpu = 0;
    };
    struct Pair {
        Times ours;
        Times theirs;
        bool from_median = false;
        bool real_time_only = false;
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
