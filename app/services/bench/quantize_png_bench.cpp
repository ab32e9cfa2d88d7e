// The palette quantiser of the upload encoding on a 1024 × 1024 transparent photo.
#include <aiservices/QuantizePNG.h>

#include "../tests/support/TransparentAstronaut.h"

#include <gfx/ImageEncoder.h>

#include <libimagequant.h>
#include <lodepng.h>

#include <benchkit/IterationTimes.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Empty both when the sample is missing and when encoding fails; the benchmarks take an empty
// result as a reason to skip.
std::vector<std::uint8_t> astronautPNG() {
    auto image = aiservices::testsupport::transparentAstronaut();
    if (!image)
        return {};
    return gfx::ImageEncoder::png(*image).value_or(std::vector<std::uint8_t>{});
}

// Quantising and remapping with dithering, the decoded pixels given (what libimagequant itself costs).
void BM_QuantizeAndRemap(benchmark::State& state) {
    auto png = astronautPNG();
    unsigned char* decoded = nullptr;
    unsigned width = 0;
    unsigned height = 0;
    // lodepng returns zero on success, so any other value skips the benchmark. Decoding happens
    // once, before the loop, and stays out of the timing.
    if (png.empty() || lodepng_decode32(&decoded, &width, &height, png.data(), png.size())) {
        state.SkipWithError("no astronaut sample (python3-skimage)");
        return;
    }
    // lodepng allocates the pixels with malloc by default, so they are released with free.
    std::unique_ptr<unsigned char, decltype(&std::free)> pixels(decoded, &std::free);
    // One byte per pixel, as a palette has at most 256 entries: 1024 × 1024 pixels take 1,048,576
    // bytes. Widening first keeps the product out of 32-bit arithmetic.
    std::vector<unsigned char> indices(static_cast<std::size_t>(width) * height);
    benchkit::IterationTimes times(state, "QuantizeAndRemap");
    for (auto _ : state) {
        // Lives to the end of the loop body, so creating and destroying the library's objects
        // falls within its scope too.
        auto lap = times.lap();
        liq_attr* attributes = liq_attr_create();
        // With a minimum of 0, quantising is not refused for poor quality.
        liq_set_quality(attributes, 0, 100);
        // The image refers to these pixels without copying them, so they must outlive it. A gamma
        // of 0 selects the library's default.
        liq_image* image = liq_image_create_rgba(attributes, pixels.get(), static_cast<int>(width),
                                                 static_cast<int>(height), 0);
        liq_result* result = nullptr;
        if (liq_image_quantize(image, attributes, &result) == LIQ_OK) {
            // Must be set before remapping, which is where dithering is applied.
            liq_set_dithering_level(result, 1.0f);
            if (liq_write_remapped_image(result, image, indices.data(), indices.size()) != LIQ_OK)
                state.SkipWithError("remap failed");
            // Read after remapping, which can still refine the palette.
            benchmark::DoNotOptimize(liq_get_palette(result));
            liq_result_destroy(result);
        } else {
            state.SkipWithError("quantisation failed");
        }
        liq_image_destroy(image);
        liq_attr_destroy(attributes);
    }
    times.report();
}
// Reports wall-clock time instead of the main thread's CPU time.
BENCHMARK(BM_QuantizeAndRemap)->Unit(benchmark::kMillisecond)->UseRealTime();

// The whole call: lodepng decoding, quantising, remapping and lodepng encoding.
void BM_QuantizePNG(benchmark::State& state) {
    auto png = astronautPNG();
    if (png.empty()) {
        state.SkipWithError("no astronaut sample (python3-skimage)");
        return;
    }
    benchkit::IterationTimes times(state, "QuantizePNG");
    for (auto _ : state) {
        auto lap = times.lap();
        // Passing on the result keeps the compiler from dropping the call as unused.
        benchmark::DoNotOptimize(aiservices::quantizePNG(png, 100));
    }
    times.report();
}
BENCHMARK(BM_QuantizePNG)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
