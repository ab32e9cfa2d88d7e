// The per-move and per-tap costs of the cutout tools: one magic region on the reduced copy, the smooth
// tool's erosion of a full mask, and un-premultiplying a 12-megapixel cut-out.
#include <cutout/MagicHandler.h>
#include <cutout/MetalHandler.h>

#include <gfx/Image.h>

#include <benchkit/IterationTimes.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

namespace {

// A textured photo with a soft-edged subject, in premultiplied pixels.
std::shared_ptr<gfx::Image> texturedImage(int width, int height) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    // A fixed seed gives the same pixels on every run, so timings compare like with like.
    std::uint32_t state = 7;
    for (std::size_t i = 0; i < pixels.size(); i += 4) {
        state = state * 1103515245u + 12345u;
        const auto x = static_cast<int>((i / 4) % width), y = static_cast<int>((i / 4) / width);
        // The subject is a disc of radius height / 3 about the centre: 256 pixels at 1024 × 768,
        // 1000 at 4000 × 3000, where the squared distances still fit an int.
        const bool subject = (x - width / 2) * (x - width / 2) + (y - height / 2) * (y - height / 2) <
                             (height / 3) * (height / 3);
        // Alpha takes the top byte of the state and the colours the lower three, so outside the
        // disc coverage varies from pixel to pixel.
        const std::uint8_t alpha = subject ? 255 : static_cast<std::uint8_t>(state >> 24);
        // Scaling by alpha keeps each channel at or below it, as premultiplied pixels need: 200 at
        // alpha 128 is stored as 100.
        for (int c = 0; c < 3; ++c)
            pixels[i + c] = static_cast<std::uint8_t>(((state >> (8 * c)) & 0xFF) * alpha / 255);
        pixels[i + 3] = alpha;
    }
    return gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, width, height, std::move(pixels));
}

void BM_MagicRegionRadius20(benchmark::State& state) {
    // 1024 × 768 reduces to a 512 × 384 copy; radius 40 image pixels is 20 copy pixels.
    cutout::MagicHandler handler(*texturedImage(1024, 768));
    double x = 200;
    benchkit::IterationTimes times(state, "MagicRegionRadius20");
    for (auto _ : state) {
        auto lap = times.lap();
        auto region = handler.magicStartPoint({x, 384}, 40);
        benchmark::DoNotOptimize(region);
        // The points run from 200 to 810 along the middle row, then start over, so they enter the
        // disc after 256 and leave it before 768.
        x = x > 800 ? 200 : x + 10;
    }
    times.report();
}
BENCHMARK(BM_MagicRegionRadius20)->Unit(benchmark::kMicrosecond);

void BM_ErodeSize10(benchmark::State& state) {
    std::shared_ptr<const gfx::Image> mask = texturedImage(512, 512);
    benchkit::IterationTimes times(state, "ErodeSize10");
    for (auto _ : state) {
        auto lap = times.lap();
        // Each pass erodes the same untouched mask, so the work does not shrink as iterations add
        // up.
        auto eroded = cutout::MetalHandler::shared().erode(mask, 10);
        benchmark::DoNotOptimize(eroded);
    }
    times.report();
}
BENCHMARK(BM_ErodeSize10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Unpremultiply12Megapixels(benchmark::State& state) {
    std::shared_ptr<const gfx::Image> image = texturedImage(4000, 3000);
    benchkit::IterationTimes times(state, "Unpremultiply12Megapixels");
    for (auto _ : state) {
        auto lap = times.lap();
        // Declared after the lap, the result is released before the lap object is destroyed.
        auto result = cutout::MetalHandler::shared().unpremultiply(image);
        benchmark::DoNotOptimize(result);
    }
    times.report();
}
BENCHMARK(BM_Unpremultiply12Megapixels)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
