// Loading both default models as the engine does, beside a plain cv::dnn::readNetFromONNX of the same two
// graphs (unenciphered, from the model cache): wall time and peak resident memory. Each load runs in a
// fresh child process of its own, so its peak (getrusage of the child) is that load's and nothing is
// warm in the reader; the page cache is, as the files were read before.
#include "SegMattingData.h"

#include <OrlinSegmentation/SegMat.h>
#include <tesselo/log.h>

#include <opencv2/dnn.hpp>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace {

struct ChildLoad {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0; // every thread of the child, user and system
    double switches = 0;   // context switches of every thread of the child, voluntary or not
    double peakMiB = 0;
};

// Runs `load` in a forked child; the child reports the load's wall time through a pipe.
ChildLoad inChild(const std::function<bool()>& load) {
    int ends[2];
    if (pipe(ends) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(ends[0]);
        const auto start = std::chrono::steady_clock::now();
        const bool ok = load();
        const double seconds =
            ok ? std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() : -1;
        (void)!write(ends[1], &seconds, sizeof seconds);
        _exit(ok ? 0 : 1);
    }
    close(ends[1]);
    ChildLoad result;
    double seconds = -1;
    const bool reported = child > 0 && read(ends[0], &seconds, sizeof seconds) == sizeof seconds;
    close(ends[0]);
    int status = 0;
    rusage usage{};
    if (child > 0 && wait4(child, &status, 0, &usage) == child && WIFEXITED(status) &&
        WEXITSTATUS(status) == 0 && reported && seconds >= 0) {
        result.ok = true;
        result.seconds = seconds;
        result.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                            static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        result.switches = static_cast<double>(usage.ru_nvcsw + usage.ru_nivcsw);
        result.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
    }
    return result;
}

// One child per iteration; the counters are the largest peak of them and the last one's CPU time (one
// iteration per repetition, so the repetitions' aggregates give their medians).
void run(benchmark::State& state, const std::function<bool()>& load) {
    double peak = 0;
    double cpuMs = 0;
    for (auto _ : state) {
        ChildLoad loaded = inChild(load);
        if (!loaded.ok) {
            state.SkipWithError("the load failed: are the default models built? run scripts/setup");
            return;
        }
        state.SetIterationTime(loaded.seconds);
        peak = std::max(peak, loaded.peakMiB);
        cpuMs = loaded.cpuSeconds * 1e3;
    }
    state.counters["peak_rss_MiB"] = peak;
    state.counters["cpu_ms"] = cpuMs;
}

// The engine: both enciphered models deciphered, read and given their sessions, with 8 threads.
bool engineLoad() {
    TESSELO::log_set_callback(nullptr);
    const std::string bundle = ORLIN_MODELS_BUNDLE;
    const std::string seg = bundle + "/portrait_seg_v5.1.model",
                      matting = bundle + "/portrait_matting_v5.1.model";
    SegMat::Handle handle = SegMat::adoptHandle(
        SegMat::seg_matting_init_with_threads(seg.c_str(), matting.c_str(), 320, 512, true, true, 8));
    return handle != nullptr;
}

// The floor of this runtime: the plain reader on the same two graphs, nothing else.
bool plainLoad() {
    const std::string source = ORLIN_MODEL_SOURCE;
    cv::dnn::Net seg = cv::dnn::readNetFromONNX(source + "/portrait_seg.onnx");
    cv::dnn::Net matting = cv::dnn::readNetFromONNX(source + "/portrait_matting.onnx");
    return !seg.empty() && !matting.empty();
}

void BM_LoadModels(benchmark::State& state) {
    run(state, engineLoad);
}

void BM_PlainReaderLoad(benchmark::State& state) {
    run(state, plainLoad);
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The two loads in alternating pairs (plain first in one pair, the engine first in the next), so a
// machine whose speed drifts during the run weighs on both alike: the median of the pairs' ratios.
void BM_LoadRatioInPairs(benchmark::State& state) {
    std::vector<double> timeRatios, cpuRatios, peakRatios, engineMs, plainMs, engineCpuMs, plainCpuMs,
        engineSwitches, plainSwitches;
    for (auto _ : state) {
        for (int pair = 0; pair < state.range(0); ++pair) {
            ChildLoad plain, engine;
            if (pair % 2 == 0) {
                plain = inChild(plainLoad);
                engine = inChild(engineLoad);
            } else {
                engine = inChild(engineLoad);
                plain = inChild(plainLoad);
            }
            if (!plain.ok || !engine.ok) {
                state.SkipWithError("a load failed: are the default models built? run scripts/setup");
                return;
            }
            timeRatios.push_back(engine.seconds / plain.seconds);
            cpuRatios.push_back(engine.cpuSeconds / plain.cpuSeconds);
            engineCpuMs.push_back(engine.cpuSeconds * 1e3);
            plainCpuMs.push_back(plain.cpuSeconds * 1e3);
            engineSwitches.push_back(engine.switches);
            plainSwitches.push_back(plain.switches);
            peakRatios.push_back(engine.peakMiB / plain.peakMiB);
            engineMs.push_back(engine.seconds * 1e3);
            plainMs.push_back(plain.seconds * 1e3);
        }
    }
    state.counters["engine_median_ms"] = median(engineMs);
    state.counters["plain_median_ms"] = median(plainMs);
    state.counters["time_ratio_median"] = median(timeRatios);
    state.counters["engine_cpu_median_ms"] = median(engineCpuMs);
    state.counters["plain_cpu_median_ms"] = median(plainCpuMs);
    state.counters["cpu_ratio_median"] = median(cpuRatios);
    state.counters["engine_switches_median"] = median(engineSwitches);
    state.counters["plain_switches_median"] = median(plainSwitches);
    state.counters["peak_ratio_median"] = median(peakRatios);
}

// Both in one run, so they see the same load on a shared machine.
BENCHMARK(BM_PlainReaderLoad)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadModels)->Iterations(1)->Repetitions(5)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRatioInPairs)->Arg(10)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
