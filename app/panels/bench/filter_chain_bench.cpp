// The layer filter chain as the canvas and the export run it: a graded lookup table at 0.8, then an
// adjustment record with all thirteen parameters off neutral, then the conversion to a drawable picture.
#include <panels/AdjustParams.h>
#include <panels/ImageFilter.h>

#include <gfx/Image.h>

#include <benchkit/IterationTimes.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <vector>

namespace {

// A photo-like straight RGBA8 layer: gradients with hashed noise, a soft transparent surround.
std::shared_ptr<gfx::Image> layer(int width, int height) {
    std::vector<std::uint8_t> px(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
            h = (h ^ (h >> 13)) * 0x5bd1e995u;
            const int noise = int(h >> 28) - 8;
            std::uint8_t* p = px.data() + (std::size_t(y) * width + x) * 4;
            p[0] = std::uint8_t(std::clamp(30 + 200 * x / width + noise, 0, 255));
            p[1] = std::uint8_t(std::clamp(40 + 180 * y / height + noise, 0, 255));
            p[2] = std::uint8_t(std::clamp(220 - 150 * (x + y) / (width + height) + noise, 0, 255));
            const bool inside =
                x > width / 10 && x < width * 9 / 10 && y > height / 10 && y < height * 9 / 10;
            p[3] = inside ? 255 : std::uint8_t(h >> 24);
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(px));
}

const panels::AdjustParams kAdjust{0.1, 1.1, 0.2, 1.2, 0.1, 0.9, 1.1, {0.3f, "3366CC"}, {0.2f, "FFCC00"},
                                   0.4, 0.3, 0.4, 0.02};

void runChain(benchmark::State& state, const char* key, int width, int height) {
    const auto image = layer(width, height);
    const auto table = core::URL::fileURL(std::filesystem::path(CORVANE_LOOKUP_TABLES_DIR) / "warm.png");
    benchkit::IterationTimes times(state, key);
    for (auto _ : state) {
        auto lap = times.lap();
        auto graded = panels::ImageFilter::lookupFilterOutput(table, 0.8, *image);
        auto adjusted = panels::ImageFilter::adjustFilterOutput(kAdjust, graded ? *graded : *image);
        auto drawable = panels::ImageFilter::convert(adjusted);
        if (!graded || !adjusted || !drawable)
            state.SkipWithError("a stage gave no output");
        benchmark::DoNotOptimize(drawable);
    }
    times.report();
}

void BM_ChainFullLayer(benchmark::State& state) {
    runChain(state, "ChainFullLayer", 2048, 1536);
}
// A layer fitted to 60 % of the canvas at scale 3.
void BM_ChainCanvasLayer(benchmark::State& state) {
    runChain(state, "ChainCanvasLayer", 700, 525);
}

BENCHMARK(BM_ChainFullLayer)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();
BENCHMARK(BM_ChainCanvasLayer)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

} // namespace
