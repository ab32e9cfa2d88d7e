// What drawing documents from outside the app in the drawing process costs beside drawing them in the app's
// own process, as they were drawn before (read into the shape model, priced, written, and drawn by the same
// drawing code), on the paths where it shows: the shape menu's first open (its 32 built-in shapes), a 12-MP
// shape mask and the 32 shapes each at 12 MP (the process already running), and what starting a drawing
// process costs alone (real time, and the process's own CPU). Real time:
// the drawing process's work is not this process's CPU time.
//
// The shape menu opens each shape as the app does at each point: the earlier path drew the shape at its
// natural size to learn that size, then drew the icon there (64 drawings, one queue); the app now takes the
// natural size from the shape model without drawing and draws the icon once (32 drawings), on two queues
// taken in turn, each drawing in a drawing process of its own. The app starts its drawing processes when
// the shape screen is made, before its menu asks for icons; the first open is measured that way (the
// processes started and ready outside the timed part) and also with each queue's first icon starting one.
#include "SvgBudget.h"
#include "SvgDrawWall.h"
#include "SvgModelReader.h"
#include "SvgModelWriter.h"
#include "SvgPainter.h"

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <benchkit/IterationTimes.h>
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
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

gfx::ImageDecoder::Options networkSvg() {
    gfx::ImageDecoder::Options options;
    options.allowSvg = true;
    return options;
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
    const auto options = networkSvg();
    const auto drawn =
        size ? gfx::ImageDecoder::renderSvg(data, *size, options) : gfx::ImageDecoder::decode(data, options);
    return drawn ? *drawn : nullptr;
}

using Draw = std::shared_ptr<gfx::Image> (*)(const Bytes&, std::optional<gfx::Size>);

// As the shape menu opened each built-in shape before: a drawing at its natural size to learn the size, and
// the icon drawn there.
bool openByDrawing(const Bytes& shape, Draw draw) {
    const auto opened = draw(shape, std::nullopt);
    if (!opened)
        return false;
    benchmark::DoNotOptimize(draw(shape, opened->size()));
    return true;
}

// As the shape menu opens each shape now: its natural size from the shape model, and the icon drawn there.
bool openByModel(const Bytes& shape) {
    const auto natural = gfx::ImageDecoder::svgSize(shape, networkSvg());
    if (!natural)
        return false;
    const auto icon = gfx::ImageDecoder::renderSvg(shape, *natural, networkSvg());
    benchmark::DoNotOptimize(icon);
    return bool(icon);
}

enum class Start { Ahead, InOpen };

// Opens the shapes on `queues` threads, shape i on thread i % queues, as the menu hands its icons to its
// drawing queues in turn; false when one was not drawn.
bool openOn(int queues, const std::vector<Bytes>& shapes, const std::function<bool(const Bytes&)>& open) {
    std::atomic<bool> failed{false};
    auto openEvery = [&](std::size_t first) {
        for (std::size_t i = first; i < shapes.size(); i += std::size_t(queues)) {
            if (!open(shapes[i]))
                failed = true;
        }
    };
    std::vector<std::thread> others;
    for (int queue = 1; queue < queues; ++queue)
        others.emplace_back(openEvery, std::size_t(queue));
    openEvery(0);
    for (auto& other : others)
        other.join();
    return !failed;
}

void shapeMenuFirstOpen(benchmark::State& state, const std::string& name,
                        const std::function<bool(const Bytes&)>& open, int queues, Start start) {
    const auto shapes = builtInShapes();
    const std::vector<Bytes> small(std::size_t(queues), shapes.front());
    benchkit::IterationTimes times(state, name);
    for (auto _ : state) {
        state.PauseTiming();
        gfx::codec::SvgDrawWall::endIdleProcesses();
        if (start == Start::Ahead) {
            while (gfx::codec::SvgDrawWall::startAhead() != 0) {
            }
            // Ready, as when the screen's opening gave them the time: a small drawing on each queue waits
            // for a process's start.
            openOn(queues, small, [](const Bytes& shape) {
                return bool(drawBehindWall(shape, gfx::Size{16, 12}));
            });
        }
        state.ResumeTiming();
        auto lap = times.lap();
        if (!openOn(queues, shapes, open)) {
            state.SkipWithError("a built-in shape was not drawn");
            return;
        }
    }
    gfx::codec::SvgDrawWall::endIdleProcesses();
    times.report();
    state.counters["shapes"] = double(shapes.size());
}

// The earlier path: one queue, each shape drawn twice, in process.
void BM_ShapeMenuFirstOpen_InProcess(benchmark::State& state) {
    shapeMenuFirstOpen(
        state, "ShapeMenuFirstOpen_InProcess",
        [](const Bytes& shape) { return openByDrawing(shape, drawInProcess); }, 1, Start::InOpen);
}
// The app now: two queues, each shape drawn once, in the two drawing processes started ahead.
void BM_ShapeMenuFirstOpen_DrawingProcess(benchmark::State& state) {
    shapeMenuFirstOpen(state, "ShapeMenuFirstOpen_DrawingProcess", openByModel, 2, Start::Ahead);
}
// The same when the menu opens before the processes could start: each queue's first drawing starts one.
void BM_ShapeMenuFirstOpen_DrawingProcessStartedByTheOpen(benchmark::State& state) {
    shapeMenuFirstOpen(state, "ShapeMenuFirstOpen_DrawingProcessStartedByTheOpen", openByModel, 2,
                       Start::InOpen);
}
// For the record: one queue and one process started ahead, what two queues add.
void BM_ShapeMenuFirstOpen_DrawingProcessOneQueue(benchmark::State& state) {
    shapeMenuFirstOpen(state, "ShapeMenuFirstOpen_DrawingProcessOneQueue", openByModel, 1, Start::Ahead);
}

// Shapes drawn at 4000 × 3000 (a shape filling a 12-MP photo), one after another on one queue, the drawing
// process already running.
void drawAt12MP(benchmark::State& state, const std::string& name, Draw draw,
                const std::vector<Bytes>& shapes) {
    benchmark::DoNotOptimize(draw(shapes.front(), gfx::Size{16, 12}));
    benchkit::IterationTimes times(state, name);
    for (auto _ : state) {
        auto lap = times.lap();
        for (const Bytes& shape : shapes) {
            if (!draw(shape, gfx::Size{4000, 3000})) {
                state.SkipWithError("a built-in shape was not drawn");
                return;
            }
        }
    }
    gfx::codec::SvgDrawWall::endIdleProcesses();
    times.report();
}

// A 12-MP mask of the first built-in shape.
void shapeMask12MP(benchmark::State& state, const std::string& name, Draw draw) {
    drawAt12MP(state, name, draw, {builtInShapes().front()});
}

void BM_ShapeMask12MP_InProcess(benchmark::State& state) {
    shapeMask12MP(state, "ShapeMask12MP_InProcess", drawInProcess);
}
void BM_ShapeMask12MP_DrawingProcess(benchmark::State& state) {
    shapeMask12MP(state, "ShapeMask12MP_DrawingProcess", drawBehindWall);
}

// The 32 built-in shapes.
void shapesAt12MP(benchmark::State& state, const std::string& name, Draw draw) {
    const auto shapes = builtInShapes();
    drawAt12MP(state, name, draw, shapes);
    state.counters["shapes"] = double(shapes.size());
}

void BM_Shapes12MP_InProcess(benchmark::State& state) {
    shapesAt12MP(state, "Shapes12MP_InProcess", drawInProcess);
}
void BM_Shapes12MP_DrawingProcess(benchmark::State& state) {
    shapesAt12MP(state, "Shapes12MP_DrawingProcess", drawBehindWall);
}

// The CPU time of this process's children that were reaped, in seconds.
double reapedChildrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Starting a drawing process, one 16 × 12 drawing, and ending it; `worker_cpu_ms` is the median of what the
// process spent of CPU in all (its start, its warm-up, the drawing, its end), `worker_cpu_first_ms` the
// first.
void BM_DrawingProcessStart(benchmark::State& state) {
    const Bytes shape = builtInShapes().front();
    gfx::codec::SvgDrawWall::endIdleProcesses();
    benchkit::IterationTimes times(state, "DrawingProcessStart");
    std::vector<double> workerCpu;
    for (auto _ : state) {
        const double before = reapedChildrenCpuSeconds();
        {
            auto lap = times.lap();
            benchmark::DoNotOptimize(drawBehindWall(shape, gfx::Size{16, 12}));
            gfx::codec::SvgDrawWall::endIdleProcesses();
        }
        workerCpu.push_back((reapedChildrenCpuSeconds() - before) * 1000);
    }
    times.report();
    if (!workerCpu.empty()) {
        state.counters["worker_cpu_first_ms"] = workerCpu.front();
        std::nth_element(workerCpu.begin(), workerCpu.begin() + std::ptrdiff_t(workerCpu.size() / 2),
                         workerCpu.end());
        state.counters["worker_cpu_ms"] = workerCpu[workerCpu.size() / 2];
    }
}

BENCHMARK(BM_ShapeMenuFirstOpen_InProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShapeMenuFirstOpen_DrawingProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShapeMenuFirstOpen_DrawingProcessStartedByTheOpen)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShapeMenuFirstOpen_DrawingProcessOneQueue)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShapeMask12MP_InProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShapeMask12MP_DrawingProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Shapes12MP_InProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Shapes12MP_DrawingProcess)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawingProcessStart)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
