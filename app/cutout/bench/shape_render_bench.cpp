// The shape cutout's confirm: the render of a 12-megapixel photo cut to a turned, scaled shape, with the
// mask normalised to 512. The canvas size is reported beside the photo's, which it must not exceed.
#include <cutout/SVGDocument.h>
#include <cutout/ShapeGeometry.h>
#include <cutout/ShapeRender.h>
#include <cutout/ShapeTransform.h>

#include <gfx/Color.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>

#include <benchkit/IterationTimes.h>

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr const char* star =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="100" height="100" viewBox="0 0 100 100">)"
    R"(<path d="M50 4 L62 38 L97 38 L69 59 L79 94 L50 73 L21 94 L31 59 L3 38 L38 38 Z"/></svg>)";

void BM_ShapeRender12MP(benchmark::State& state) {
    const gfx::Size size{4000, 3000};
    auto photo = gfx::ImageRenderer(size, 1, true).image([&](gfx::Context& context) {
        for (int band = 0; band < 30; ++band) {
            context.setFillColor(gfx::Color::rgb(band / 30.0, 0.5, 1 - band / 30.0));
            context.fillRect({0, band * size.height / 30, size.width, size.height / 30});
        }
    });
    const auto document = cutout::SVGDocument::fromData(star);
    const auto mask = cutout::ShapeGeometry::shapeMask(*document, photo->size());
    cutout::ShapeTransform placed;
    placed.scaleTrans = gfx::AffineTransform::scale(1.2, 1.2);
    placed.rotateTrans = gfx::AffineTransform::rotation(0.4);
    placed.moveTrans = gfx::AffineTransform::translation(20, -15);
    // A landscape photo in a portrait preview: the case where a preview-sized canvas would be largest.
    const cutout::ShapeRender render{photo, mask, placed.composed(), {390, 620}};
    benchkit::IterationTimes times(state, "ShapeRender12MP");
    for (auto _ : state) {
        auto lap = times.lap();
        auto result = render.render();
        auto normalized = cutout::ShapeGeometry::normalizedMask(result.mask, *photo);
        benchmark::DoNotOptimize(result.cutout);
        benchmark::DoNotOptimize(normalized);
    }
    times.report();
    const gfx::Rect canvas = render.cropRect();
    state.counters["canvas_px"] = canvas.width() * canvas.height();
    state.counters["photo_px"] = size.width * size.height;
}
BENCHMARK(BM_ShapeRender12MP)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
