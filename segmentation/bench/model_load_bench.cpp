// Loading both default models, as a segmentation object does once, in a process that does nothing else:
// wall time and the process's peak resident memory (getrusage), which includes the libraries' own.
// Run the program once per figure (`--benchmark_filter` picks one) so the peak is this load's.
#include "SegMattingData.h"

#include <OrlinSegmentation/SegMat.h>
#include <tesselo/log.h>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <string>

namespace {

double peakResidentMiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

void BM_LoadModels(benchmark::State& state) {
    TESSELO::log_set_callback(nullptr);
    const std::string bundle = ORLIN_MODELS_BUNDLE;
    const std::string seg = bundle + "/portrait_seg_v5.1.model",
                      matting = bundle + "/portrait_matting_v5.1.model";
    for (auto _ : state) {
        SegMat::Handle handle = SegMat::adoptHandle(
            SegMat::seg_matting_init_with_threads(seg.c_str(), matting.c_str(), 320, 512, true, true, 8));
        if (!handle) {
            state.SkipWithError("the default model is missing: run scripts/setup");
            return;
        }
        benchmark::DoNotOptimize(handle.get());
    }
    state.counters["peak_rss_MiB"] = peakResidentMiB();
}

BENCHMARK(BM_LoadModels)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
