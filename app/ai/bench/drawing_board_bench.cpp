// The drawing board's brush on the headless host. A 1040 × 800-point board shows a 4000 × 3000 photo
// fitted at 1024 × 768 points, so at zoom 1 the stroke bitmap is 1024 pixels on its long side.
//   BM_StrokeMove: one move event of a stroke, 40 points at brush 21: the touch dispatch, the
//     stamping, the mask image handed to the mask view and the layout pass (the frame composite
//     that follows is measured by the host's benchmarks).
//   BM_StrokeEnd: the lift that ends a short stroke: the comparison with the bitmap at the start,
//     the mask redrawn to the photo's 4000 × 3000 pixels, the report and the clear.
#include <ai/DrawingBoard.h>
#include <ai/DrawingBoardDelegate.h>

#include <cutout/EraserUtil.h>

#include <host/HeadlessHost.h>

#include <ui/ImageView.h>
#include <ui/Touch.h>
#include <ui/Window.h>

#include <core/ManualClock.h>

#include <gfx/Image.h>

#include <benchkit/IterationTimes.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace {

class CountingDelegate : public ai::DrawingBoardDelegate {
public:
    void didFinishDrawing(std::shared_ptr<gfx::Image> mask) override {
        ++reports;
        benchmark::DoNotOptimize(mask);
    }
    int reports{0};
};

std::shared_ptr<gfx::Image> photo(int width, int height) {
    std::vector<std::uint8_t> px(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = px.data() + (std::size_t(y) * width + x) * 4;
            p[0] = std::uint8_t(x * 255 / width);
            p[1] = std::uint8_t(y * 255 / height);
            p[2] = std::uint8_t((x ^ y) & 0xff);
            p[3] = 255;
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, width, height, std::move(px), true);
}

struct Bench {
    host::HeadlessHost host{{1040, 800}, 3.0};
    std::shared_ptr<ai::DrawingBoard> board = ui::make<ai::DrawingBoard>(gfx::Rect{0, 0, 1040, 800});
    std::shared_ptr<CountingDelegate> delegate = std::make_shared<CountingDelegate>();
    std::int64_t touch{0};
    double x{0};

    Bench() {
        host.window().addSubview(board);
        board->setDelegate(delegate);
        auto image = photo(4000, 3000);
        board->setImage(image);
        board->imageView()->setImage(image);
        board->layoutImage();
        host.runTurns(1);
    }

    void send(ui::Touch::Phase phase) {
        host.window().sendTouches(host.clock().now(),
                                  std::vector<ui::Window::TouchInput>{{touch, phase, {x, 400}}});
        host.runTurns(1);
    }
    // A finger down and moved far enough for the stroke to begin.
    void begin() {
        ++touch;
        x = 100;
        send(ui::Touch::Phase::Began);
        host.clock().advance(0.016);
        x += 20;
        send(ui::Touch::Phase::Moved);
    }
    // 40 points on, turning back before the photo's right edge.
    void move() {
        host.clock().advance(0.016);
        x = x + 40 > 980 ? 100 : x + 40;
        send(ui::Touch::Phase::Moved);
    }
};

void BM_StrokeMove(benchmark::State& state) {
    Bench bench;
    bench.begin();
    if (!bench.board->eraserUtil() || bench.board->eraserUtil()->pixelsWide() != 1024) {
        state.SkipWithError("the stroke bitmap is not 1024 pixels wide");
        return;
    }
    // Both mask images exist and match the bitmap.
    bench.move();
    bench.move();
    benchkit::IterationTimes times(state, "StrokeMove");
    for (auto _ : state) {
        auto lap = times.lap();
        bench.move();
    }
    times.report();
    bench.send(ui::Touch::Phase::Ended);
}
BENCHMARK(BM_StrokeMove)->Unit(benchmark::kMillisecond);

void BM_StrokeEnd(benchmark::State& state) {
    Bench bench;
    benchkit::IterationTimes times(state, "StrokeEnd");
    for (auto _ : state) {
        state.PauseTiming();
        bench.begin();
        bench.move();
        state.ResumeTiming();
        auto lap = times.lap();
        bench.send(ui::Touch::Phase::Ended);
    }
    times.report();
    if (bench.delegate->reports != int(state.iterations()))
        state.SkipWithError("a stroke was not reported");
}
BENCHMARK(BM_StrokeEnd)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
