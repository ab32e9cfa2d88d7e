// The filter and adjust sheet open on a cut-out of a 4000 × 3000 photo fitted to 60 % of the canvas, in a
// 390 × 844 window at scale 3.
// - BM_AdjustSliderStep: one step of a finger on the brightness slider: the touch event, the model, the
//   filter of the layer's screen-sized copy, layout and the window's render. Target: ≤ 16 ms.
// - BM_ConfirmSheet: what confirming costs: the full-size render of the whole chain (lookup-free effect,
//   brightness, a highlight tint) and the undo record. Target: ≤ 500 ms.
#include <editor/CutoutEditRenderModel.h>
#include <editor/CutoutImageRenderView.h>
#include <editor/EditHistory.h>
#include <editor/EditModel.h>
#include <editor/EditorScale.h>

#include <panels/FilterSettingModel.h>
#include <panels/FilterSettingView.h>
#include <panels/Interfaces.h>

#include <foundation/AdjustSliderView.h>

#include <cutout/CutoutStyleModel.h>

#include <core/ManualClock.h>
#include <core/RunLoop.h>
#include <gfx/Image.h>
#include <host/HeadlessHost.h>
#include <ui/Touch.h>

#include <benchkit/IterationTimes.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// In root view coordinates. The canvas ends at y = 120 + 477 = 597 and the sheet starts at 844 -
// 240 = 604, so the sheet doesn't cover the layer.
constexpr gfx::Rect kCanvas{16, 120, 358, 477};
// Positions in the sheet's adjust list, used as a row and as an index; if the list is reordered,
// these must follow.
constexpr int kBrightness = 0;
constexpr int kTint = 7;

// A photo-like picture: gradients with hashed noise, opaque.
std::shared_ptr<gfx::Image> photo(int width, int height) {
    std::vector<std::uint8_t> px(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The coordinates are made unsigned before multiplying, so the products wrap instead
            // of overflowing a signed int. The same pixel gets the same noise in every run.
            std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
            h = (h ^ (h >> 13)) * 0x5bd1e995u;
            // The top four bits give 0 to 15, so the noise runs from -8 to 7.
            const int noise = int(h >> 28) - 8;
            std::uint8_t* p = px.data() + (std::size_t(y) * width + x) * 4;
            // Integer arithmetic: at width 4000 the last column gives 200 * 3999 / 4000 = 199, so
            // red stays within 22 to 236 with the noise.
            p[0] = std::uint8_t(std::clamp(30 + 200 * x / width + noise, 0, 255));
            p[1] = std::uint8_t(std::clamp(40 + 180 * y / height + noise, 0, 255));
            p[2] = std::uint8_t(std::clamp(220 - 150 * (x + y) / (width + height) + noise, 0, 255));
            p[3] = 255;
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(px));
}

// The window: the canvas with the cut-out layer and the open sheet targeting it.
struct OpenSheet {
    OpenSheet() : host({390, 844}, 3.0) {
        editor::setEditorScale(3);
        panels::registerInterfaces();
        root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
        root->setBackgroundColor(gfx::Color::grey(0.95));
        auto canvas = ui::make<ui::View>(kCanvas);
        canvas->setBackgroundColor(gfx::Color::white());
        canvas->setClipsToBounds(true);
        root->addSubview(canvas);
        model = std::make_shared<editor::CutoutEditRenderModel>(cutout::CutoutStyleModel(photo(4000, 3000)),
                                                                false);
        layer = ui::make<editor::CutoutImageRenderView>(model, gfx::Rect{{0, 0}, kCanvas.size});
        // The box to fit is 60 % of the canvas, 214.8 × 286.2 points.
        const double fit = layer->fitScale(kCanvas.width() * 0.6, kCanvas.height() * 0.6);
        layer->setTrans(gfx::AffineTransform::scale(fit, fit));
        canvas->addSubview(layer);
        sheet = ui::make<panels::FilterSettingView>(gfx::Rect{0, 844 - 240, 390, 240});
        root->addSubview(sheet);
        host.window().setRootView(root);
        host.runTurns(2);
        // The sheet gets its target layer before the default settings are loaded and a tab is
        // chosen, and only once both are in the running window.
        sheet->setDelegateView(layer);
        sheet->loadDefaultSetting();
        sheet->selectTab(false, false);
        host.runTurns(2);
        // The document holds the same model object as the layer, so a record taken from the
        // document sees what the sheet did to the layer.
        document.renderData.push_back(model);
    }
    ~OpenSheet() { editor::setEditorScale(std::nullopt); }

    // Sepia, brightness and a highlight tint, as the sheet sends them.
    void changeEverything() {
        auto& filters = *sheet->filterModel();
        const auto& list = filters.filterData();
        const auto sepia =
            std::find_if(list.begin(), list.end(), [](const auto& e) { return e.packageID == "sepia"; });
        filters.selectFilter(ui::IndexPath::forRow(int(sepia - list.begin()), 0), false, true, 1.0);
        filters.selectAdjust(ui::IndexPath::forRow(kBrightness, 0), false);
        filters.adjustValueChanged(0.3);
        // A copy: the highlight is changed here and takes effect through updateTint.
        auto tint = filters.adjustData()[kTint];
        tint.highlight = {0.5, "#EF9286"};
        filters.updateTint(tint);
        // Brightness is selected again at the end because both benchmarks go on to change its
        // value, one by the slider and one by adjustValueChanged.
        filters.selectAdjust(ui::IndexPath::forRow(kBrightness, 0), false);
        host.runTurns(1);
    }

    // Declared first, so it is built before the views and destroyed after the other members.
    host::HeadlessHost host;
    std::shared_ptr<ui::View> root;
    std::shared_ptr<editor::CutoutEditRenderModel> model;
    std::shared_ptr<editor::CutoutImageRenderView> layer;
    std::shared_ptr<panels::FilterSettingView> sheet;
    editor::EditModel document;
};

void BM_AdjustSliderStep(benchmark::State& state) {
    OpenSheet open;
    open.changeEverything();
    auto& slider = *open.sheet->adjustSliderView;
    // Converted out of the slider's own coordinates, since the touches are sent to the host and
    // not to the slider.
    const auto track = slider.convert(slider.bounds(), nullptr);
    const double y = track.y() + track.height() / 2;
    const double left = track.x() + track.width() * 0.3;
    const double right = track.x() + track.width() * 0.7;
    double x = left;
    double step = 2;
    // The finger goes down at 30 % of the track, and the first picture is taken, before timing
    // starts; the loop then measures moves only.
    open.host.sendTouches({{1, ui::Touch::Phase::Began, {x, y}}});
    benchmark::DoNotOptimize(open.host.snapshot());
    benchkit::IterationTimes times(state, "AdjustSliderStep");
    for (auto _ : state) {
        auto lap = times.lap();
        x += step;
        // The finger may pass an end by at most one step of 2 points; the next step brings it back
        // within the range. It therefore moves in every iteration and never rests at an end.
        if (x > right || x < left)
            step = -step;
        // Simulated time: the touches are a sixtieth of a second apart however long a step really
        // takes.
        open.host.clock().advance(1.0 / 60);
        open.host.sendTouches({{1, ui::Touch::Phase::Moved, {x, y}}});
        benchmark::DoNotOptimize(open.host.snapshot());
    }
    times.report();
    open.host.sendTouches({{1, ui::Touch::Phase::Ended, {x, y}}});
    // The width of the picture the layer shows, to tell whether the slider worked on a
    // screen-sized copy or on the 4000 pixel photo.
    state.counters["preview_width"] = open.layer->imageView()->image()->pixelWidth();
}
BENCHMARK(BM_AdjustSliderStep)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ConfirmSheet(benchmark::State& state) {
    OpenSheet open;
    // The callback refers to `open`, which is declared earlier and so outlives the history.
    editor::EditHistory history({.document = [&]() -> const editor::EditModel& { return open.document; },
                                 .isPanelOpen = [] { return false; },
                                 .replay = [](auto, const auto&, const auto&) {},
                                 .buttonsChanged = [] {}});
    // The opening record and its file writes are finished before the loop, so the first timed
    // record isn't the history's first and no writer runs beside it.
    history.record(editor::EditRecordType::init, std::nullopt);
    core::RunLoop::main().runUntil([&] { return history.pendingWrites() == 0; }, 600);
    double brightness = 0.2;
    benchkit::IterationTimes times(state, "ConfirmSheet");
    for (auto _ : state) {
        state.PauseTiming();
        open.changeEverything();
        // Differs from one iteration to the next: the five iterations use 0.25, 0.30, 0.35, 0.40
        // and 0.45. With more of them, a value above 0.5 would go back to 0.2. It is set after
        // changeEverything, which puts brightness at 0.3.
        brightness = brightness > 0.5 ? 0.2 : brightness + 0.05;
        open.sheet->filterModel()->adjustValueChanged(brightness);
        state.ResumeTiming();

        {
            // The inner braces end the lap before the wait for the writer below.
            auto lap = times.lap();
            // The preview ends first, so that the record is taken of the confirmed result.
            open.layer->endFilterPreview();
            history.record(editor::EditRecordType::filter, std::nullopt);
        }

        state.PauseTiming();
        core::RunLoop::main().runUntil([&] { return history.pendingWrites() == 0; }, 600);
        // Puts the layer back into the preview that endFilterPreview left, as the next iteration
        // changes and confirms it again.
        open.layer->beginFilterPreview(open.sheet.get());
        state.ResumeTiming();
    }
    times.report();
    state.counters["full_width"] = open.model->hdImage()->pixelWidth();
}
// A fixed count, as each iteration also has long untimed work: the filter changes and the wait for
// the files.
BENCHMARK(BM_ConfirmSheet)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace
