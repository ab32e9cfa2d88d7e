// The cutout screen's one-finger tools as touches drive them on a headless window: one move of an eraser
// stroke on a 512 × 384 mask, and on a 12-megapixel photo the start of a magic stroke, each further move of
// it, and the auto fill at the lift.
#include <cutout/CutoutController.h>
#include <cutout/CutoutMenuView.h>
#include <cutout/CutoutStyleModel.h>
#include <cutout/EraserUtil.h>
#include <cutout/GestureTouchView.h>
#include <cutout/StepHistory.h>

#include <foundation/BaseController.h>

#include <core/Bundle.h>
#include <core/ManualClock.h>
#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <host/HeadlessHost.h>

#include <ui/Touch.h>
#include <ui/Window.h>

#include <gfx/Color.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>

#include <benchkit/IterationTimes.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

using Phase = ui::Touch::Phase;
using cutout::CutoutMenuType;

// A private home, so the screen's step files and settings stay out of the user's.
struct Scratch {
    Scratch() {
        std::filesystem::create_directories(path);
        setenv("CORVANE_HOME", path.c_str(), 1);
        core::Bundle::setMainBundleFolder(CORVANE_RESOURCES_DIR);
    }
    ~Scratch() { std::filesystem::remove_all(path); }
    std::filesystem::path path{std::filesystem::temp_directory_path() / "corvane-cutout-strokes-bench"};
};

// 4000 × 3000 pixels in ten bands of colour, at scale 1: the magic and auto tools find one band.
std::shared_ptr<gfx::Image> twelveMegapixels() {
    return gfx::ImageRenderer({4000, 3000}, 1, true).image([](gfx::Context& context) {
        for (int band = 0; band < 10; ++band) {
            context.setFillColor(gfx::Color::rgb(band / 10.0, 1 - band / 10.0, 0.5));
            context.fillRect({band * 400.0, 0, 400, 3000});
        }
    });
}

// The cutout screen open on a 4:3 photo (a 512 × 384 mask) in a 390 × 844 window at scale 3.
struct Screen {
    Scratch scratch;
    core::UserDefaults defaults{scratch.path / "defaults.json"};
    host::HeadlessHost host{{390, 844}, 3.0};
    std::shared_ptr<foundation::BaseController> presenter = ui::make<foundation::BaseController>();
    std::shared_ptr<cutout::CutoutController> screen;
    std::int64_t touch = 0;

    explicit Screen(std::shared_ptr<gfx::Image> photo) {
        // A user who has seen the one-time tool tips: they would cover the canvas at the first choice.
        for (const char* key :
             {cutout::CutoutController::kHasShowCutoutGuide2, cutout::CutoutController::kHasShowCutoutGuide3,
              cutout::CutoutController::kHasShowCutoutGuideMagic,
              cutout::CutoutController::kHasShowCutoutGuideAuto,
              cutout::CutoutController::kHasShowCutoutGuideEraser,
              cutout::CutoutController::kHasShowCutoutGuideRepair,
              cutout::CutoutController::kHasShowMagicHelpAnimation,
              cutout::CutoutController::kHasShowAutoHelpAnimation})
            defaults.setBool(key, true);
        host.window().setRootViewController(presenter);
        host.window().makeKeyAndVisible();
        host.runTurns(2);
        cutout::CutoutStyleModel model(std::move(photo));
        model.isNeedAi = false;
        screen = cutout::CutoutController::present(*presenter, model, {}, defaults);
        host.advance(1);
    }
    ~Screen() { settleWrites(); }

    void choose(CutoutMenuType tool) {
        auto& strip = screen->views().mainMenuView();
        strip.setPreSelectType(strip.selectType());
        strip.setSelectType(tool);
        screen->menuSelect(tool);
    }

    // A window point over the photo at (fx, fy) of the canvas, moved down by the 50 points the tools
    // work above the finger.
    gfx::Point onPhoto(double fx, double fy) {
        const auto& canvas = screen->views().gestureView();
        const auto size = canvas.bounds().size;
        auto point = canvas.convert(gfx::Point{size.width * fx, size.height * fy}, nullptr);
        point.y += 50;
        return point;
    }

    void finger(Phase phase, gfx::Point at) {
        if (phase == Phase::Began)
            ++touch;
        host.clock().advance(1.0 / 60);
        host.sendTouches({{touch, phase, at}});
    }

    // The mask as it was before the last stroke, through the screen's own undo (so the finder and the
    // views see it too). Answers whether that stroke had changed the mask.
    bool undoStroke() {
        settleWrites();
        const auto bytes = screen->canvas().eraserUtil()->bitmapData();
        const std::vector<std::uint8_t> after(bytes.begin(), bytes.end());
        screen->undoAction();
        host.runTurns(2);
        const auto undone = screen->canvas().eraserUtil()->bitmapData();
        return !std::equal(after.begin(), after.end(), undone.begin(), undone.end());
    }

    std::size_t steps() const { return screen->canvas().history().stepUtil().count(); }

    void settleWrites() {
        core::RunLoop::main().runUntil([&] { return screen->canvas().history().pendingWrites() == 0; }, 30);
    }
};

// One move of an eraser stroke: the point converted to the mask, the segment stamped, the new mask
// image set on the mask view, and the turn that follows.
void BM_EraserStrokeMove(benchmark::State& state) {
    Screen s(gfx::ImageRenderer({1024, 768}, 1, true).image([](gfx::Context& context) {
        context.setFillColor(gfx::Color::rgb(0.2, 0.6, 0.9));
        context.fillRect({0, 0, 1024, 768});
    }));
    s.choose(CutoutMenuType::eraser);
    const auto before = s.steps();
    s.finger(Phase::Began, s.onPhoto(0.05, 0.5));
    s.finger(Phase::Moved, s.onPhoto(0.1, 0.5));
    int step = 0;
    benchkit::IterationTimes times(state, "EraserStrokeMove");
    for (auto _ : state) {
        auto lap = times.lap();
        // Back and forth across the photo, a few points per move as a finger goes.
        const int position = step % 160 < 80 ? step % 80 : 80 - step % 80;
        ++step;
        s.finger(Phase::Moved, s.onPhoto(0.1 + position * 0.01, 0.5));
    }
    times.report();
    s.finger(Phase::Ended, s.onPhoto(0.5, 0.5));
    s.settleWrites();
    // The stroke must have changed the mask (one step), or the figure measures nothing.
    state.counters["steps"] = double(s.steps() - before);
    if (s.steps() == before)
        state.SkipWithError("the stroke changed nothing");
}
BENCHMARK(BM_EraserStrokeMove)->Unit(benchmark::kMillisecond);

// A magic stroke's start on a 12-megapixel photo: the finger down, the move that starts the pan (photo
// masked, finder built) and the next move, which applies the first region.
void BM_MagicStrokeStart(benchmark::State& state) {
    Screen s(twelveMegapixels());
    s.choose(CutoutMenuType::magic);
    int changed = 0;
    benchkit::IterationTimes times(state, "MagicStrokeStart");
    for (auto _ : state) {
        {
            auto lap = times.lap();
            s.finger(Phase::Began, s.onPhoto(0.12, 0.5));
            s.finger(Phase::Moved, s.onPhoto(0.17, 0.5));
            s.finger(Phase::Moved, s.onPhoto(0.18, 0.5));
        }
        state.PauseTiming();
        s.finger(Phase::Ended, s.onPhoto(0.18, 0.5));
        changed += s.undoStroke() ? 1 : 0;
        state.ResumeTiming();
    }
    times.report();
    // Every stroke must have changed the mask, or the figure measures nothing.
    state.counters["changed"] = double(changed) / double(state.iterations());
    if (changed < state.iterations())
        state.SkipWithError("a stroke changed nothing");
}
BENCHMARK(BM_MagicStrokeStart)->Unit(benchmark::kMillisecond);

// Each further move of a magic stroke on a 12-megapixel photo, over bands of colour.
void BM_MagicStrokeMove(benchmark::State& state) {
    Screen s(twelveMegapixels());
    s.choose(CutoutMenuType::magic);
    const auto before = s.steps();
    s.finger(Phase::Began, s.onPhoto(0.03, 0.5));
    s.finger(Phase::Moved, s.onPhoto(0.08, 0.5));
    s.finger(Phase::Moved, s.onPhoto(0.09, 0.5));
    int step = 0;
    benchkit::IterationTimes times(state, "MagicStrokeMove");
    for (auto _ : state) {
        auto lap = times.lap();
        const int position = step % 160 < 80 ? step % 80 : 80 - step % 80;
        ++step;
        s.finger(Phase::Moved, s.onPhoto(0.08 + position * 0.01, 0.5));
    }
    times.report();
    s.finger(Phase::Ended, s.onPhoto(0.5, 0.5));
    s.settleWrites();
    // The stroke must have changed the mask (one step), or the figure measures nothing.
    state.counters["steps"] = double(s.steps() - before);
    if (s.steps() == before)
        state.SkipWithError("the stroke changed nothing");
}
BENCHMARK(BM_MagicStrokeMove)->Unit(benchmark::kMillisecond);

// The auto fill at the lift on a 12-megapixel photo: the mask applied to the photo, un-premultiplied,
// filled from the lift point and applied to the mask.
void BM_AutoFillAtLift(benchmark::State& state) {
    Screen s(twelveMegapixels());
    s.choose(CutoutMenuType::auto_);
    int changed = 0;
    benchkit::IterationTimes times(state, "AutoFillAtLift");
    for (auto _ : state) {
        state.PauseTiming();
        s.finger(Phase::Began, s.onPhoto(0.35, 0.4));
        s.finger(Phase::Moved, s.onPhoto(0.35, 0.5));
        state.ResumeTiming();
        {
            auto lap = times.lap();
            s.finger(Phase::Ended, s.onPhoto(0.35, 0.5));
        }
        state.PauseTiming();
        changed += s.undoStroke() ? 1 : 0;
        state.ResumeTiming();
    }
    times.report();
    // Every stroke must have changed the mask, or the figure measures nothing.
    state.counters["changed"] = double(changed) / double(state.iterations());
    if (changed < state.iterations())
        state.SkipWithError("a stroke changed nothing");
}
BENCHMARK(BM_AutoFillAtLift)->Unit(benchmark::kMillisecond);

} // namespace
