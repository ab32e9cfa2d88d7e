// One mask request with the default model on a 512 × 512 photo (the size the segmentation class always
// hands the engine), at several worker-thread counts.
#include "SegMattingData.h"

#include <OrlinSegmentation/SegMat.h>
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <tesselo/log.h>

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace {

const char* kPhoto = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";

// Keeps one handle per thread count, because the benchmark library may call the benchmark function
// several times for one argument and would otherwise load the models each time. A null from a
// failed load is stored too, so later calls with that count return null without a retry.
void* engine(int threads) {
    static std::map<int, void*> engines;
    auto found = engines.find(threads);
    if (found != engines.end())
        return found->second;
    std::string bundle = ORLIN_MODELS_BUNDLE;
    void* handle = SegMat::seg_matting_init_with_threads((bundle + "/portrait_seg_v5.1.model").c_str(),
                                                         (bundle + "/portrait_matting_v5.1.model").c_str(),
                                                         320, 512, true, true, threads);
    engines[threads] = handle;
    return handle;
}

void BM_MaskRequest512(benchmark::State& state) {
    TESSELO::log_set_callback(nullptr);
    auto photo = gfx::ImageDecoder::decodeFile(kPhoto).valueOr(nullptr);
    // The buffers and strides below are fixed at 512 and nothing rescales the photo, so another
    // size is refused just like a failed decode.
    if (!photo || photo->pixelWidth() != 512 || photo->pixelHeight() != 512) {
        state.SkipWithError("the 512 x 512 photo is missing (python3-skimage)");
        return;
    }
    auto rgba = photo->converted(gfx::Image::Format::RGBA8);
    std::vector<uint8_t> pixels(rgba->pixels().begin(), rgba->pixels().end());
    // Fetched before the timed loop, so loading the models does not count towards the request
    // time.
    void* handle = engine(static_cast<int>(state.range(0)));
    if (handle == nullptr) {
        state.SkipWithError("the default model is missing: run scripts/setup");
        return;
    }
    std::vector<uint8_t> mask(512 * 512);
    // Strides are in bytes for tightly packed rows: 512 × 4 = 2048 here, 512 for the one-channel
    // mask.
    TESSELO::ImageData input{pixels.data(), 512, 512, 4, 512 * 4, 0, 0};
    TESSELO::ImageData output{mask.data(), 512, 512, 1, 512, 0, 0};
    for (auto _ : state) {
        if (SegMat::seg_matting_run(handle, input, output) != 0) {
            state.SkipWithError("the run failed");
            return;
        }
        benchmark::DoNotOptimize(mask.data());
    }
}

// Wall time is what counts here, since the main thread's CPU time would miss work done on other
// threads.
BENCHMARK(BM_MaskRequest512)
    ->ArgName("threads")
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
