#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>
#include <gfx/Path.h>
#include <gfx/RoundedRectFill.h>
#include <gfx/RowThreadLimit.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace gfx;

namespace {

std::shared_ptr<Image> photo(int w, int h) {
    std::vector<std::uint8_t> px(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = px.data() + (std::size_t(y) * w + x) * 4;
            p[0] = std::uint8_t(x * 7 + y);
            p[1] = std::uint8_t(x ^ y);
            p[2] = std::uint8_t(y * 3);
            p[3] = 255;
        }
    return Image::fromBuffer(Image::Format::BGRA8Premultiplied, w, h, std::move(px), true);
}

// A 4000 × 3000 photo drawn scaled into 1920 pixels high (2560 × 1920), as when a picture is
// shown or exported at screen resolution.
void BM_DrawPhotoScaled(benchmark::State& state) {
    auto image = photo(4000, 3000);
    const auto quality = InterpolationQuality(state.range(0));
    ImageRenderer renderer({2560, 1920}, 1, true);
    for (auto _ : state) {
        auto out = renderer.image([&](Context& c) {
            c.setInterpolationQuality(quality);
            c.drawImage(*image, Rect{0, 0, 2560, 1920});
        });
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_DrawPhotoScaled)
    ->Arg(int(InterpolationQuality::Default))
    ->Arg(int(InterpolationQuality::Low))
    ->Arg(int(InterpolationQuality::High))
    ->Unit(benchmark::kMillisecond);

// A premultiplied picture on a transparent surround: a soft disc (dense, like a layer's shadow) or a
// ring two percent of its side wide (sparse, like the shadow of a selection frame's outline).
std::shared_ptr<Image> softPicture(int side, bool ring) {
    std::vector<std::uint8_t> px(std::size_t(side) * side * 4);
    const double c = side / 2.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double d = std::hypot(x - c, y - c) / c;
            const double a = ring ? std::clamp(1 - std::abs(d - 0.9) * 50, 0.0, 1.0)
                                  : std::clamp((0.95 - d) * 10, 0.0, 1.0);
            const auto alpha = std::uint8_t(a * 200);
            std::uint8_t* p = px.data() + (std::size_t(y) * side + x) * 4;
            p[0] = std::uint8_t(alpha * (x % 200) / 255);
            p[1] = std::uint8_t(alpha * (y % 200) / 255);
            p[2] = std::uint8_t(alpha / 3);
            p[3] = alpha;
        }
    return Image::fromBuffer(Image::Format::BGRA8Premultiplied, side, side, std::move(px));
}

// A picture turned by 0.4 radians on one thread, so the time is the work. Argument 0: a 930-pixel soft disc
// scaled to 0.75 (about 0.5 million target pixels), as a pinch draws a layer's shadow picture; 1: the same
// as a sparse ring; 2: a 1000-pixel disc enlarged to 1.07 (about 1.1 million target pixels), as the pinch
// benchmark's middle layer at the far end of its pinch.
void BM_DrawTurnedPicture(benchmark::State& state) {
    const bool enlarged = state.range(0) == 2;
    auto image = softPicture(enlarged ? 1000 : 930, state.range(0) == 1);
    const int side = enlarged ? 1500 : 740;
    const double half = enlarged ? 535 : 349;
    std::vector<std::uint8_t> target(std::size_t(side) * side * 4, 0);
    RowThreadLimit::set(1);
    for (auto _ : state) {
        Context c(target.data(), side, side, side * 4);
        c.translate(side / 2.0, side / 2.0);
        c.rotate(0.4);
        c.drawImage(*image, Rect{-half, -half, 2 * half, 2 * half});
        benchmark::DoNotOptimize(target.data());
    }
    RowThreadLimit::set(0);
}
BENCHMARK(BM_DrawTurnedPicture)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// A translucent background with round corners filled into a window's frame (1170 × 2532 pixels at 3×),
// clipped to the shape's pixels as a frame that redraws only it is. First argument, the shape: 0, a disc 36
// points across (the breathing dot at its full size); 1, a panel the frame's width and 80 points high with
// 8-point corners. Second: 0, Cairo's fill of the path; 1, the quick fill.
void BM_FillRoundedRect(benchmark::State& state) {
    constexpr int kWidth = 1170, kHeight = 2532;
    constexpr double kScale = 3;
    std::vector<std::uint8_t> frame(std::size_t(kWidth) * kHeight * 4, 0);
    for (std::size_t i = 0; i < frame.size(); i += 4)
        frame[i] = frame[i + 1] = frame[i + 2] = frame[i + 3] = 230;
    const bool disc = state.range(0) == 0;
    const Rect shape = disc ? Rect{20.3, 740.6, 36, 36} : Rect{0, 600, 390, 80};
    const double radius = disc ? 18 : 8;
    const bool quick = state.range(1) == 1;
    const Path clip =
        Path::rect(Rect{std::floor(shape.minX() * kScale) - 1, std::floor(shape.minY() * kScale) - 1,
                        std::ceil(shape.width() * kScale) + 3, std::ceil(shape.height() * kScale) + 3});
    const Color colour = Color::rgb(0.2, 0.5, 0.95).withAlphaComponent(0.4);
    for (auto _ : state) {
        Context c(frame.data(), kWidth, kHeight, kWidth * 4, kScale);
        c.scale(1 / kScale, 1 / kScale);
        c.clip(clip);
        c.scale(kScale, kScale);
        c.setFillColor(colour);
        if (quick)
            fillRoundedRectQuickly(c, shape, radius);
        else
            c.fillPath(Path::roundedRect(shape, radius));
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(BM_FillRoundedRect)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMicrosecond);

} // namespace
