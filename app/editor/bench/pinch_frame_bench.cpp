// One frame of a pinch on the canvas: five layers from 1000 × 1000 pictures (two with outlines, one with
// a shadow, one at opacity 0.8) under the selection frame in a 390 × 844 window at scale 3. Each iteration
// moves the two fingers one step (the touch event and the frame's gesture), then lays out and renders the
// window. Target: ≤ 8 ms. Whether a pinch re-renders layer images is checked by a test, not here.
// The fingers are first spread, untimed, to just short of where the pinch begins, so the first timed
// iteration (`first_ms`) is the pinch's first frame; `first_frame_pinches` says whether it was.
// `process_cpu_ms` is the CPU time of all the process's threads (the row threads') per iteration.
// The window's own counts say what a frame drew: `images_drawn_per_frame`, `pictures_moved_per_frame`,
// `composited_pixels_per_frame`.
#include <editor/EditOperationView.h>
#include <editor/EditorScale.h>
#include <editor/StickerRenderModel.h>
#include <editor/StickerRenderView.h>

#include <panels/BorderStyle.h>

#include <core/ManualClock.h>
#include <gfx/Image.h>
#include <host/HeadlessHost.h>
#include <ui/PinchGestureRecognizer.h>
#include <ui/Touch.h>

#include <benchkit/IterationTimes.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include <time.h>

namespace {

double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

constexpr gfx::Rect kCanvas{16, 150, 358, 477};

// A subject on a transparent surround: a soft-edged disc with a photo-like gradient and hashed noise.
std::shared_ptr<gfx::Image> picture(int side, int seed) {
    std::vector<std::uint8_t> px(std::size_t(side) * side * 4);
    const double c = side / 2.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            std::uint32_t h = std::uint32_t(x + seed) * 73856093u ^ std::uint32_t(y) * 19349663u;
            h = (h ^ (h >> 13)) * 0x5bd1e995u;
            const int noise = int(h >> 28) - 8;
            std::uint8_t* p = px.data() + (std::size_t(y) * side + x) * 4;
            p[0] = std::uint8_t(std::clamp(30 + 200 * x / side + noise + seed * 20, 0, 255));
            p[1] = std::uint8_t(std::clamp(40 + 180 * y / side + noise, 0, 255));
            p[2] = std::uint8_t(std::clamp(220 - 150 * (x + y) / (2 * side) + noise, 0, 255));
            const double d = std::hypot(x - c, y - c) / c;
            p[3] = std::uint8_t(std::clamp((0.85 - d) * 20, 0.0, 1.0) * 255);
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, side, side, std::move(px));
}

// Selects the middle layer whatever is tapped.
class SelectMiddle : public editor::EditOperationViewDelegate {
public:
    std::weak_ptr<editor::EditOperationView> frame;
    std::shared_ptr<editor::EditRenderView> middle;
    void selectRenderView(gfx::Point) override {
        if (auto view = frame.lock())
            view->setTargetView(middle, editor::ActionViewOptions{}, false);
    }
};

void BM_PinchFrameFiveLayers(benchmark::State& state) {
    editor::setEditorScale(3);
    host::HeadlessHost host({390, 844}, 3.0);
    auto root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
    root->setBackgroundColor(gfx::Color::grey(0.95));
    auto canvas = ui::make<ui::View>(kCanvas);
    canvas->setBackgroundColor(gfx::Color::white());
    canvas->setClipsToBounds(true);
    root->addSubview(canvas);
    const double offsets[][2] = {{-60, -90}, {60, -90}, {0, 0}, {-60, 100}, {60, 100}};
    std::vector<std::shared_ptr<editor::StickerRenderView>> layers;
    for (int i = 0; i < 5; ++i) {
        auto model = std::make_shared<editor::StickerRenderModel>(
            editor::StickerImageModel{"layer" + std::to_string(i), picture(1000, i), std::nullopt});
        model->transform =
            gfx::AffineTransform::scale(0.5, 0.5)
                .concatenating(gfx::AffineTransform::rotation(0.2 * i))
                .concatenating(gfx::AffineTransform::translation(offsets[i][0], offsets[i][1]));
        auto view = ui::make<editor::StickerRenderView>(gfx::Rect{{0, 0}, kCanvas.size});
        view->setRenderModel(model);
        if (i < 2)
            view->setBorder(nullptr, panels::BorderStyle::single, {gfx::Color::white()}, 0.5);
        if (i == 2)
            view->setShadowColor(nullptr, gfx::Color::black());
        if (i == 3)
            view->setOpacity(nullptr, 0.8);
        canvas->addSubview(view);
        layers.push_back(view);
    }
    auto frame = ui::make<editor::EditOperationView>(gfx::Rect{0, 100, 390, 600});
    auto delegate = std::make_shared<SelectMiddle>();
    delegate->frame = frame;
    delegate->middle = layers[2];
    frame->delegate = delegate;
    root->addSubview(frame);
    host.window().setRootView(root);
    host.runTurns(2);
    frame->setTargetView(layers[2], editor::ActionViewOptions{}, false);
    host.advance(1);
    benchmark::DoNotOptimize(host.snapshot());

    // Two fingers about the canvas centre, spreading and closing by a point per frame.
    const gfx::Point centre{kCanvas.x() + kCanvas.width() / 2, kCanvas.y() + kCanvas.height() / 2};
    double half = 50;
    host.sendTouches({{1, ui::Touch::Phase::Began, {centre.x - half, centre.y}},
                      {2, ui::Touch::Phase::Began, {centre.x + half, centre.y}}});
    // The pinch begins once the fingers' distance has changed by more than the recognizer's hysteresis:
    // up to it, untimed, so the first step below starts the pinch.
    half += ui::PinchGestureRecognizer::hysteresis / 2;
    host.clock().advance(1.0 / 120);
    host.sendTouches({{1, ui::Touch::Phase::Moved, {centre.x - half, centre.y}},
                      {2, ui::Touch::Phase::Moved, {centre.x + half, centre.y}}});
    benchmark::DoNotOptimize(host.snapshot());
    const gfx::AffineTransform before = layers[2]->trans();
    bool firstFramePinches = false;
    int step = 0;
    long contentsDrawn = 0;
    long picturesMoved = 0;
    long shadowsMade = 0;
    double composited = 0;
    benchkit::IterationTimes times(state, "PinchFrameFiveLayers");
    const double cpuStart = processCpuMs();
    for (auto _ : state) {
        auto lap = times.lap();
        half += (step++ / 40) % 2 == 0 ? 1 : -1;
        host.clock().advance(1.0 / 120);
        host.sendTouches({{1, ui::Touch::Phase::Moved, {centre.x - half, centre.y}},
                          {2, ui::Touch::Phase::Moved, {centre.x + half, centre.y}}});
        benchmark::DoNotOptimize(host.snapshot());
        contentsDrawn += host.window().lastRenderStats().contentsDrawn;
        composited += host.window().lastRenderStats().compositedPixels;
        picturesMoved += host.window().lastRenderStats().picturesMoved;
        shadowsMade += host.window().lastRenderStats().shadowsMade;
        if (step == 1)
            firstFramePinches = layers[2]->trans() != before;
    }
    const double cpu = processCpuMs() - cpuStart;
    times.report();
    state.counters["first_frame_pinches"] = firstFramePinches ? 1 : 0;
    const double frames = double(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["process_cpu_ms"] = cpu / frames;
    // Pictures (layer images, shadows) drawn, and kept layer pictures shown moved, per frame.
    state.counters["images_drawn_per_frame"] = double(contentsDrawn) / frames;
    state.counters["pictures_moved_per_frame"] = double(picturesMoved) / frames;
    // Shadow images blurred anew per frame (the selection frame's is stretched while it is pinched).
    state.counters["shadows_made_per_frame"] = double(shadowsMade) / frames;
    // Device pixels a frame composited (its changed area).
    state.counters["composited_pixels_per_frame"] = composited / frames;
    host.sendTouches({{1, ui::Touch::Phase::Ended, {centre.x - half, centre.y}},
                      {2, ui::Touch::Phase::Ended, {centre.x + half, centre.y}}});
    host.runTurns(2);
    editor::setEditorScale(std::nullopt);
}
BENCHMARK(BM_PinchFrameFiveLayers)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
