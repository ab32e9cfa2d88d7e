// From process start to the first rendered frame of the home screen, on a second launch (the first one
// copies the built-in shapes and stores the configuration), measured by the program itself
// ("--first-frame-time": the kernel's start stamp of the process to the first snapshot).
#include "../tests/support/ProgramRun.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

void BM_FirstFrameOnSecondLaunch(benchmark::State& state) {
    auto scratch = std::filesystem::temp_directory_path() / "corvane-first-frame-bench";
    std::filesystem::remove_all(scratch);
    std::filesystem::create_directories(scratch);
    std::map<std::string, std::string> environment{{"CORVANE_HOME", (scratch / "home").string()},
                                                   {"CORVANE_PHOTOS", (scratch / "photos").string()}};
    const std::vector<std::string> arguments{CORVANE_PROGRAM, "--headless", "--first-frame-time"};
    auto first = hometest::runProgram(arguments, environment, {}, scratch);
    if (first.exitCode != 0) {
        state.SkipWithError("the program failed on its first launch");
        return;
    }
    std::vector<double> launches;
    for (auto _ : state) {
        auto run = hometest::runProgram(arguments, environment, {}, scratch);
        auto at = run.output.find("first-frame-ms ");
        if (run.exitCode != 0 || at == std::string::npos) {
            state.SkipWithError("the program gave no first-frame time");
            break;
        }
        launches.push_back(std::stod(run.output.substr(at + 15)));
        state.SetIterationTime(launches.back() / 1000);
    }
    if (!launches.empty()) {
        // The mean Google Benchmark reports hides a slow launch among fast ones: the median of the
        // launches and the first of them (right after the install launch) are what the target is about.
        state.counters["first_ms"] = launches.front();
        std::vector<double> sorted = launches;
        std::sort(sorted.begin(), sorted.end());
        state.counters["median_ms"] = sorted[sorted.size() / 2];
        state.counters["p90_ms"] = sorted[std::min(sorted.size() - 1, sorted.size() * 9 / 10)];
    }
    std::filesystem::remove_all(scratch);
}

BENCHMARK(BM_FirstFrameOnSecondLaunch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

} // namespace
