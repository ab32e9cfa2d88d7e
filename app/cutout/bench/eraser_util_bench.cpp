// One brush segment as a finger move draws it: the stamps of a 10-pixel segment of a 38-pixel
// brush on a full-size mask bitmap, then the bitmap's image for the mask view.
#include <cutout/BrushImage.h>
#include <cutout/EraserModel.h>
#include <cutout/EraserUtil.h>

#include <gfx/Color.h>
#include <gfx/Image.h>

#include <benchkit/IterationTimes.h>

#include <benchmark/benchmark.h>

namespace {

void segment(benchmark::State& state, const char* key, bool repair) {
    auto util = cutout::EraserUtil::create(gfx::Color::black(), 512, 384);
    cutout::EraserModel model;
    model.strokeImage = cutout::brushImage(90, 50);
    model.strokeSize = 38;
    model.isRepair = repair;
    double x = 20;
    benchkit::IterationTimes times(state, key);
    for (auto _ : state) {
        auto lap = times.lap();
        // Walk across the bitmap so every segment lands on fresh pixels.
        model.lastPoint = gfx::Point{x, 192};
        model.currentPoint = gfx::Point{x + 10, 192};
        x = x + 10 > 480 ? 20 : x + 10;
        auto image = util->draw(model);
        benchmark::DoNotOptimize(image);
    }
    times.report();
}

void BM_EraseSegment(benchmark::State& state) {
    segment(state, "EraseSegment", false);
}
BENCHMARK(BM_EraseSegment)->Unit(benchmark::kMicrosecond);

void BM_RepairSegment(benchmark::State& state) {
    segment(state, "RepairSegment", true);
}
BENCHMARK(BM_RepairSegment)->Unit(benchmark::kMicrosecond);

} // namespace
