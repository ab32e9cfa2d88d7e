// Frame costs of the toolkit on the headless host: compositing a screen,
// compositing it while an animation runs, hit testing and a layout pass.
#include "support/DemoScreen.h"

#include <host/HeadlessHost.h>

#include <ui/View.h>

#include <core/ManualClock.h>
#include <core/RunLoop.h>

#include <gfx/Image.h>

#include <benchmark/benchmark.h>

namespace {

// Times the window's main per-frame work on a headless host: compositing a screen, compositing
// during an animation, hit testing and layout. Each benchmark builds its view tree, makes it the
// root view and runs a snapshot or a run-loop turn before its loop, so first-time work stays out
// of the timing. Time comes from the host's manual clock, so animation progress depends on the
// code and not on how fast the machine runs.
void BM_DemoFrame(benchmark::State& state) {
    host::HeadlessHost host({390, 844}, double(state.range(0)));
    auto demo = DemoScreen::make();
    host.window().setRootView(demo->root);
    host.snapshot(); // shadows and backing images are made once
    for (auto _ : state) {
        host.window().setNeedsFullRedraw();
        benchmark::DoNotOptimize(host.window().render());
    }
    state.SetLabel("390x844 pt");
}
BENCHMARK(BM_DemoFrame)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

void BM_DemoFrameWhileAnimating(benchmark::State& state) {
    host::HeadlessHost host({390, 844}, 3.0);
    auto demo = DemoScreen::make();
    host.window().setRootView(demo->root);
    host.snapshot();
    // The huge duration keeps the animation running through the whole measurement: at 1/60 s per
    // iteration it would take 6e10 frames to end.
    ui::View::animate(1e9, [&] {
        demo->card->setAlpha(0.5);
        demo->card->setCenter({200, 240});
    });
    for (auto _ : state) {
        host.clock().advance(1.0 / 60);
        benchmark::DoNotOptimize(host.window().render());
    }
}
BENCHMARK(BM_DemoFrameWhileAnimating)->Unit(benchmark::kMillisecond);

// Each cell holds one view inset by 2 points a side, so cells must be over 4 points wide and high;
// 20 by 40 gives cells of 19.5 by 21.1.
std::shared_ptr<ui::View> grid(int columns, int rows) {
    auto root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
    double w = 390.0 / columns, h = 844.0 / rows;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            auto cell = ui::make<ui::View>(gfx::Rect{c * w, r * h, w, h});
            cell->addSubview(ui::make<ui::View>(gfx::Rect{2, 2, w - 4, h - 4}));
            root->addSubview(cell);
        }
    }
    return root;
}

void BM_HitTest(benchmark::State& state) {
    host::HeadlessHost host;
    host.window().setRootView(grid(20, 40));
    host.runTurns();
    double y = 0;
    for (auto _ : state) {
        // Steps about a third of a row, so successive probes move down through the rows before
        // starting again at 0.
        y = y > 840 ? 0 : y + 7.3;
        benchmark::DoNotOptimize(host.window().hitTest({195, y}, nullptr));
    }
    state.SetLabel("800 cells of 2 views");
}
BENCHMARK(BM_HitTest);

class Column : public ui::View {
protected:
    void layoutSubviews() override {
        double y = 0;
        // Stacks subviews in 20-point rows at full width; the last of 400 starts at y = 7980.
        for (auto& subview : subviews()) {
            subview->setFrame({0, y, bounds().size.width, 20});
            y += 20;
        }
    }
};

void BM_LayoutPass(benchmark::State& state) {
    host::HeadlessHost host;
    auto column = ui::make<Column>();
    for (int i = 0; i < 400; ++i)
        column->addSubview(ui::make<ui::View>());
    host.window().setRootView(column);
    host.runTurns();
    double width = 390;
    for (auto _ : state) {
        // Alternates 380 and 390 so that every iteration really changes the size.
        width = width == 390 ? 380 : 390;
        host.window().setFrame({0, 0, width, 844});
        core::RunLoop::main().runTurn();
    }
    state.SetLabel("400 subviews resized");
}
BENCHMARK(BM_LayoutPass);

} // namespace
