// Frames of the photo canvas on the headless host (390×844 points at scale 3): a photo
// aspect-filled in a clipped 390×500-point canvas over a patterned backdrop, masked by a 512×384
// mask image, with a cursor shape above and a text field below. Each measured frame moves the
// photo by one point (the whole canvas is composited again), except the caret case.
#include "support/CanvasScreen.h"

#include <host/HeadlessHost.h>

#include <ui/TextField.h>
#include <ui/Window.h>

#include <core/ManualClock.h>
#include <core/RunLoop.h>

#include <gfx/Image.h>

#include <benchmark/benchmark.h>

#include <vector>

namespace {

// Makes the photo's levels first, so that timing starts from a settled screen.
void settle(host::HeadlessHost& host, const CanvasScreen& screen) {
    screen.photo->contents()->level(4);
    host.window().renderFrame();
}

void BM_PhotoAtFitZoom(benchmark::State& state) {
    host::HeadlessHost host({390, 844}, 3.0);
    const int width = int(state.range(0));
    auto screen = CanvasScreen::make(host, CanvasScreen::makePhoto(width, width * 3 / 4));
    settle(host, screen);
    int frame = 0;
    for (auto _ : state) {
        screen.place(1, {double(++frame % 2), 0});
        benchmark::DoNotOptimize(host.window().renderFrame());
    }
    state.SetLabel(std::to_string(width) + "x" + std::to_string(width * 3 / 4));
}
BENCHMARK(BM_PhotoAtFitZoom)->Arg(4000)->Arg(1155)->Unit(benchmark::kMillisecond);

void BM_ZoomTwoWhileStroking(benchmark::State& state) {
    host::HeadlessHost host({390, 844}, 3.0);
    auto screen = CanvasScreen::make(host, CanvasScreen::makePhoto(4000, 3000));
    std::vector<std::shared_ptr<gfx::Image>> strokes;
    for (int i = 0; i < 8; ++i)
        strokes.push_back(CanvasScreen::makeMask(512, 384, i + 1));
    screen.place(2, {});
    settle(host, screen);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        screen.mask->setContents(strokes[std::size_t(frame) % strokes.size()]);
        screen.place(2, {double(frame % 2), 0});
        benchmark::DoNotOptimize(host.window().renderFrame());
    }
}
BENCHMARK(BM_ZoomTwoWhileStroking)->Unit(benchmark::kMillisecond);

void BM_CaretBlink(benchmark::State& state) {
    host::HeadlessHost host({390, 844}, 3.0);
    auto screen = CanvasScreen::make(host, CanvasScreen::makePhoto(4000, 3000));
    screen.field->becomeFirstResponder();
    settle(host, screen);
    for (auto _ : state) {
        host.clock().advance(ui::TextField::caretBlinkInterval);
        benchmark::DoNotOptimize(host.window().renderFrame());
    }
}
BENCHMARK(BM_CaretBlink)->Unit(benchmark::kMillisecond);

void BM_PhotoFirstShown(benchmark::State& state) {
    host::HeadlessHost host({390, 844}, 3.0);
    auto screen = CanvasScreen::make(host, CanvasScreen::makePhoto(4000, 3000));
    settle(host, screen);
    for (auto _ : state) {
        state.PauseTiming();
        // A photo never drawn before: no levels yet.
        auto fresh = CanvasScreen::makePhoto(4000, 3000);
        state.ResumeTiming();
        screen.photo->setContents(fresh);
        benchmark::DoNotOptimize(host.window().renderFrame());
    }
}
BENCHMARK(BM_PhotoFirstShown)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
