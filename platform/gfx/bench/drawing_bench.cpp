#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>

#include <benchmark/benchmark.h>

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

} // namespace
