#include <help/AiLoadingAnimationView.h>

#include <host/HeadlessHost.h>

#include <gfx/Image.h>
#include <ui/Window.h>

#include <benchkit/IterationTimes.h>

#include <benchmark/benchmark.h>

namespace {

// One screen frame of the AI cut-out's loading veil over a 390 × 600-point picture area at scale 3:
// the clock moves by one frame of the animation (so every iteration draws a new one), the view renders
// it and the window is composited into an image.
void BM_AiLoadingFrame(benchmark::State& state) {
    host::HeadlessHost host({390, 600}, 3.0);
    auto root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 600});
    auto veil = ui::make<help::AiLoadingAnimationView>(gfx::Rect{0, 0, 390, 600});
    root->addSubview(veil);
    host.window().setRootView(root);
    veil->animationView()->play();
    host.runTurns(2);
    benchkit::IterationTimes times(state, "AiLoadingFrame");
    for (auto _ : state) {
        auto lap = times.lap();
        host.advance(1.0 / 30);
        benchmark::DoNotOptimize(host.snapshot());
    }
    times.report();
    benchmark::DoNotOptimize(veil->animationView()->displayedFrame());
}
BENCHMARK(BM_AiLoadingFrame)->Unit(benchmark::kMillisecond);

} // namespace
