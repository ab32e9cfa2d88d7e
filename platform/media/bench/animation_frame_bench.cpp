/*
 * Times the drawing of one 512 × 512 frame of the loading animation in process, with the load left
 * outside the timed loop.
 */
#include <media/AnimationPlayer.h>

#include "BundleFolder.h"
#include "LoadingAnimation.h"

#include <gfx/Image.h>

#include <benchmark/benchmark.h>

namespace {

using mediabench::BundleFolder;
using mediabench::loadingAnimation;

void BM_AnimationFrame512(benchmark::State& state) {
    // The renderer in the app's process, as the app's own animations are drawn.
    BundleFolder folder;
    folder.write("loading", loadingAnimation());
    auto player = folder.named("loading");
    if (!player) {
        state.SkipWithError("the animation did not load");
        return;
    }
    int frame = 0;
    for (auto _ : state) {
        auto image = player->render(frame, 512, 512);
        benchmark::DoNotOptimize(image);
        // Wraps to frame 0 after the last, so the reported time averages over different frames
        // instead of repeating one.
        frame = (frame + 1) % player->frameCount();
    }
}
BENCHMARK(BM_AnimationFrame512)->Unit(benchmark::kMillisecond);

} // namespace
