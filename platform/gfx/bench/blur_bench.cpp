/*
 * Times the blur alone: the picture is filled from a fixed pattern before the timed loop, so every
 * iteration blurs the same bytes.
 */
#include <gfx/GaussianBlur.h>
#include <gfx/Image.h>

#include <benchmark/benchmark.h>

#include <vector>

using namespace gfx;

// A 20-pixel Gaussian blur of a 2048 × 2048 colour image (and of a one-channel mask).
void BM_GaussianBlur(benchmark::State& state) {
    const int size = 2048;
    const bool colour = state.range(0) == 4;
    std::vector<std::uint8_t> px(std::size_t(size) * size * state.range(0));
    // Keeps bits 24 to 31 of the product: i = 1 gives 0x9E, i = 2 gives 0x3C.
    for (std::size_t i = 0; i < px.size(); ++i)
        px[i] = std::uint8_t((i * 2654435761u) >> 24);
    // Premultiplied colour may not exceed its alpha, so these arbitrary bytes need alpha 255.
    if (colour)
        for (std::size_t i = 3; i < px.size(); i += 4)
            px[i] = 255;
    auto image = Image::fromBuffer(colour ? Image::Format::BGRA8Premultiplied : Image::Format::A8, size, size,
                                   std::move(px));
    for (auto _ : state)
        benchmark::DoNotOptimize(GaussianBlur::apply(*image, 20));
}
BENCHMARK(BM_GaussianBlur)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
