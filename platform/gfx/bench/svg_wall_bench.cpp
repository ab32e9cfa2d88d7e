// What drawing documents from outside the app in the drawing process costs beside drawing them in the app's
// own process, as they were drawn before (read into the shape model, priced, written, and drawn by the same
// drawing code), on the two paths where it shows: the shape menu's first open (its 32 built-in shapes, each
// opened at its natural size and drawn there, the first drawing starting the drawing process) and a 12-MP
// shape mask (the process already running), and what starting a drawing process costs alone. Real time:
// the drawing process's work is not this process's CPU time.
#include "SvgBudget.h"
#include "SvgDrawWall.h"
#include "SvgModelReader.h"
#include "SvgModelWriter.h"
#include "SvgPainter.h"

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

std::vector<Bytes> builtInShapes() {
    std::vector<fs::path> paths;
    for (const auto& entry :
         fs::directory_iterator(fs::path(GFX_TEST_FIXTURES) / "../../../../app/resources/Shape/Basic"))
        paths.push_back(entry.path());
    std::sort(paths.begin(), paths.end());
    std::vector<Bytes> shapes;
    for (const auto& path : paths) {
        std::ifstream file(path, std::ios::binary);
        shapes.emplace_back((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    }
    return shapes;
}

// The earlier path: everything the app does before the drawing process, then the same drawing code here.
std::shared_ptr<gfx::Image> drawInProcess(const Bytes& data, std::optional<gfx::Size> size) {
    const auto reading = gfx::codec::SvgModelReader::read(data);
    if (!reading.model)
        return nullptr;
    const gfx::Size points = size ? *size : gfx::Size{reading.model->width, reading.model->height};
    const int width = int(std::ceil(points.width - 1e-9));
    const int height = int(std::ceil(points.height - 1e-9));
    if (gfx::codec::SvgBudget::refusalAt(*reading.model, std::uint64_t(width), std::uint64_t(height)))
        return nullptr;
    const std::string written = gfx::codec::SvgModelWriter::write(*reading.model);
    const gfx::codec::SvgPainter painter(
        std::span(reinterpret_cast<const std::uint8_t*>(written.data()), written.size()));
    if (!painter.loaded())
        return nullptr;
    Bytes canvas(std::size_t(width) * height * 4, 0);
    if (!painter.paint(width, height, points.width, points.height, canvas))
        return nullptr;
    return gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, width, height, std::move(canvas));
}

std::shared_ptr<gfx::Image> drawBehindWall(const Bytes& data, std::optional<gfx::Size> size) {
    gfx::ImageDecoder::Options options;
    options.allowSvg = true;
    const auto drawn =
        size ? gfx::ImageDecoder::renderSvg(data, *size, options) : gfx::ImageDecoder::decode(data, options);
    return drawn ? *drawn : nullptr;
}

using Draw = std::shared_ptr<gfx::Image> (*)(const Bytes&, std::optional<gfx::Size>);

// As the shape menu opens each built-in shape: a drawing at its natural size to learn the size, and the
// icon drawn there. The first drawing of each open starts a drawing process.
void shapeMenuFirstOpen(benchmark::State& state, Draw draw) {
    const auto shapes = builtInShapes();
    for (auto _ : state) {
        for (const Bytes& shape : shapes) {
            const auto opened = draw(shape, std::nullopt);
            if (!opened) {
                state.SkipWithError("a built-in shape was not drawn");
                return;
            }
            benchmark::DoNotOptimize(draw(shape, opened->size()));
        }
        state.PauseTiming();
        gfx::codec::SvgDrawWall::endIdleProcesses();
        state.ResumeTiming();
    }
    state.counters["shapes"] = double(shapes.size());
}

void BM_ShapeMenuFirstOpen_InProcess(benchmark::State& state) {
    shapeMenuFirstOpen(state, drawInProcess);
}
void BM_ShapeMenuFirstOpen_DrawingProcess(benchmark::State& state) {
    shapeMenuFirstOpen(state, drawBehindWall);
}

// A 12-MP mask of the first built-in shape; the drawing process is already running.
void shapeMask12MP(benchmark::State& state, Draw draw) {
    const Bytes shape = builtInShapes().front();
    benchmark::DoNotOptimize(draw(shape, gfx::Size{16, 12}));
    for (auto _ : state) {
        if (!draw(shape, gfx::Size{4000, 3000})) {
            state.SkipWithError("the mask was not drawn");
            return;
        }
    }
    gfx::codec::SvgDrawWall::endIdleProcesses();
}

void BM_ShapeMask12MP_InProcess(benchmark::State& state) {
    shapeMask12MP(state, drawInProcess);
}
void BM_ShapeMask12MP_DrawingProcess(benchmark::State& state) {
    shapeMask12MP(state, drawBehindWall);
}

// Starting a drawing process, one 16 × 12 drawing, and ending it.
void BM_DrawingProcessStart(benchmark::State& state) {
    const Bytes shape = builtInShapes().front();
    for (auto _ : state) {
        benchmark::DoNotOptimize(drawBehindWall(shape, gfx::Size{16, 12}));
        gfx::codec::SvgDrawWall::endIdleProcesses();
    }
}

BENCHMARK(BM_ShapeMenuFirstOpen_InProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShapeMenuFirstOpen_DrawingProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShapeMask12MP_InProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShapeMask12MP_DrawingProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawingProcessStart)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
