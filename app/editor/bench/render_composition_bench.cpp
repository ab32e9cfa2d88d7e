// The save's render: a two-colour gradient background and five layers made from 1000 × 1000 pixel
// pictures (two with a single outline, one with a shadow, one at opacity 0.8) on a 3:4 canvas, drawn into
// the export bitmap at the 1920 and 4096 export heights.
#include <editor/EditorScale.h>
#include <editor/RenderComposition.h>
#include <editor/StickerRenderModel.h>
#include <editor/StickerRenderView.h>

#include <panels/BorderStyle.h>

#include <gfx/Image.h>
#include <host/HeadlessHost.h>
#include <ui/GradientLayer.h>

#include <benchkit/IterationTimes.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// The size of the layer views. The export heights enlarge it by 1920 / 400 = 4.8 and 4096 / 400 =
// 10.24.
constexpr double kCanvasWidth = 300;
constexpr double kCanvasHeight = 400;

// A subject on a transparent surround: a soft-edged disc with a photo-like gradient and hashed noise.
std::shared_ptr<gfx::Image> picture(int side, int seed) {
    std::vector<std::uint8_t> px(std::size_t(side) * side * 4);
    const double c = side / 2.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            // The seed shifts the noise sideways, so the five pictures differ in noise as well as
            // in red.
            std::uint32_t h = std::uint32_t(x + seed) * 73856093u ^ std::uint32_t(y) * 19349663u;
            h = (h ^ (h >> 13)) * 0x5bd1e995u;
            const int noise = int(h >> 28) - 8;
            std::uint8_t* p = px.data() + (std::size_t(y) * side + x) * 4;
            // The clamp is needed here: with seed 4 the right edge reaches 30 + 199 + 80 + 7 =
            // 316, which would wrap in a byte.
            p[0] = std::uint8_t(std::clamp(30 + 200 * x / side + noise + seed * 20, 0, 255));
            p[1] = std::uint8_t(std::clamp(40 + 180 * y / side + noise, 0, 255));
            p[2] = std::uint8_t(std::clamp(220 - 150 * (x + y) / (2 * side) + noise, 0, 255));
            // Distance from the centre as a share of half the side: 1 at the middle of an edge,
            // above 1 towards the corners.
            const double d = std::hypot(x - c, y - c) / c;
            // Opaque up to d = 0.80 and clear from 0.85; at 0.825 the alpha is 0.5 * 255, cut to
            // 127. For a side of 1000 the soft edge lies between 400 and 425 pixels from the
            // centre.
            p[3] = std::uint8_t(std::clamp((0.85 - d) * 20, 0.0, 1.0) * 255);
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, side, side, std::move(px));
}

struct Scene {
    host::HeadlessHost host;
    std::shared_ptr<ui::GradientLayer> gradient = ui::make<ui::GradientLayer>();
    std::vector<std::shared_ptr<ui::View>> layers;

    Scene() {
        editor::setEditorScale(3);
        gradient->setColors({gfx::Color::rgb(1, 0.8, 0.6), gfx::Color::rgb(0.3, 0.4, 0.9)});
        const double offsets[][2] = {{-60, -90}, {60, -90}, {0, 0}, {-60, 100}, {60, 100}};
        for (int i = 0; i < 5; ++i) {
            auto model = std::make_shared<editor::StickerRenderModel>(
                editor::StickerImageModel{"layer" + std::to_string(i), picture(1000, i), std::nullopt});
            // Half size, with a rotation growing from 0 for layer 0 to 0.8 for layer 4, so four of
            // the five pictures are drawn turned.
            model->transform =
                gfx::AffineTransform::scale(0.5, 0.5)
                    .concatenating(gfx::AffineTransform::rotation(0.2 * i))
                    .concatenating(gfx::AffineTransform::translation(offsets[i][0], offsets[i][1]));
            auto view = ui::make<editor::StickerRenderView>(gfx::Rect{0, 0, kCanvasWidth, kCanvasHeight});
            view->setRenderModel(model);
            // The views are put in no window or parent here; each gets its transform directly
            // before it goes to renderComposition.
            view->setTrans(model->transform);
            // Layers 0 and 1 get the outline, 2 the shadow and 3 the opacity; layer 4 stays plain.
            if (i < 2)
                view->setBorder(nullptr, panels::BorderStyle::single, {gfx::Color::white()}, 0.5);
            if (i == 2)
                view->setShadowColor(nullptr, gfx::Color::black());
            if (i == 3)
                view->setOpacity(nullptr, 0.8);
            layers.push_back(view);
        }
    }
};

Scene& scene() {
    // Built at the first call and kept until the program ends, so both benchmarks draw the same
    // layers and the pictures are made once.
    static Scene shared;
    return shared;
}

void render(benchmark::State& state, double height) {
    // Fetched before the loop, which keeps building the scene out of the timing.
    auto& s = scene();
    // Keeps the 3:4 shape: 1440 for a height of 1920, 3072 for 4096.
    const double width = height * kCanvasWidth / kCanvasHeight;
    benchkit::IterationTimes times(state, "RenderComposition" + std::to_string(int(height)));
    for (auto _ : state) {
        // Declared before the image, so the lap also covers releasing it.
        auto lap = times.lap();
        auto image = editor::renderComposition(nullptr, s.gradient.get(), s.layers, width, height);
        if (!image)
            state.SkipWithError("no composition");
        benchmark::DoNotOptimize(image);
    }
    times.report();
}

void BM_RenderComposition1920(benchmark::State& state) {
    render(state, 1920);
}
void BM_RenderComposition4096(benchmark::State& state) {
    render(state, 4096);
}

BENCHMARK(BM_RenderComposition1920)->Unit(benchmark::kMillisecond)->UseRealTime();
// About 4.6 times the pixels of the 1920 export (3072 × 4096 against 1440 × 1920), which helps to
// see how the cost grows with size.
BENCHMARK(BM_RenderComposition4096)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
