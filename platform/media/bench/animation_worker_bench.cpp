// A cover's frames as its view asks for them, drawn in process (the app's own animations) and by the worker
// (downloaded covers): the main thread's CPU time per frame, with a display frame's interval slept between
// frames as a screen paces them, while the worker draws the next frame ahead. A cover cell's size: 170 × 226
// points at scale 3. `late` counts the frames the worker had not drawn when they were asked for (the view
// then keeps the last one on screen). And what a frame costs in all: `app_ms`, the CPU of every thread of
// this process (the main thread's ask, the drawing ahead and the adoption of the frame; in process, the
// drawing), `worker_ms`, the CPU of the workers this process started, and `all_ms`, the two together.
//
// And what the worker's limits stand on (AnimationSession.h): the costliest work the check admits, done by
// the worker's own painter compiled in, one call at a time: the load of a document at the check's size limit,
// and a frame of 2,000 moving shapes (the layer limit) at 1024 × 1024 and at 4096 × 4096.
#include <media/AnimationPlayer.h>

#include "AnimationPainter.h"
#include "BundleFolder.h"
#include "LoadingAnimation.h"

#include <gfx/Image.h>

#include <benchkit/IterationTimes.h>

#include <benchmark/benchmark.h>

#include "AnimationYardstick.h"

#include <dirent.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using mediabench::Json;
using mediabench::still;

constexpr int kCoverWidth = 510;
constexpr int kCoverHeight = 678;
constexpr auto kDisplayFrame = std::chrono::microseconds(16667);

double cpuSeconds(clockid_t clock) {
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

double threadCpuSeconds() {
    return cpuSeconds(CLOCK_THREAD_CPUTIME_ID);
}

// The CPU of every thread: what a worker's limit counts (the renderer rasterises on threads of its own).
double processCpuSeconds() {
    return cpuSeconds(CLOCK_PROCESS_CPUTIME_ID);
}

// The CPU of the processes this one started that still run (the workers).
double childrenCpuSeconds() {
    double total = 0;
    DIR* folder = ::opendir("/proc");
    if (!folder)
        return 0;
    while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
        std::string line;
        std::getline(stat, line);
        const auto close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream fields(line.substr(close + 2));
        std::string state;
        long parent = 0;
        fields >> state >> parent;
        clockid_t clock;
        if (parent == ::getpid() && clock_getcpuclockid(pid_t(std::stol(entry->d_name)), &clock) == 0)
            total += cpuSeconds(clock);
    }
    ::closedir(folder);
    return total;
}

// 2,000 layers (the check's limit) of a small disc each moving across the canvas; `nameBytes` of layer
// names bring the file to the check's size limit.
std::string movingShapes(std::size_t nameBytes) {
    auto layers = Json::array();
    for (int i = 0; i < 2000; ++i) {
        Json moving = {{"a", 1},
                       {"k",
                        {{{"t", 0},
                          {"s", {10.0 + i % 80, 10.0 + i / 25, 0}},
                          {"e", {90.0 - i % 80, 90.0 - i / 25, 0}},
                          {"i", {{"x", Json::array({0.5})}, {"y", Json::array({1})}}},
                          {"o", {{"x", Json::array({0.5})}, {"y", Json::array({0})}}}},
                         {{"t", 30}}}}};
        Json disc = {{"ty", "gr"},
                     {"it",
                      {{{"ty", "el"}, {"p", still({0, 0})}, {"s", still({6, 6})}},
                       {{"ty", "fl"}, {"c", still({0.2, 0.4, 0.9, 1})}, {"o", still(100)}},
                       {{"ty", "tr"},
                        {"p", still({0, 0})},
                        {"a", still({0, 0})},
                        {"s", still({100, 100})},
                        {"r", still(0)},
                        {"o", still(100)}}}}};
        layers.push_back({{"ty", 4},
                          {"ind", i + 1},
                          {"nm", std::string(nameBytes, 'x')},
                          {"ip", 0},
                          {"op", 30},
                          {"st", 0},
                          {"ks", mediabench::transform(moving, still(0), still({100, 100, 100}), still(100))},
                          {"shapes", {disc}}});
    }
    Json document = {{"v", "5.7.0"},
                     {"fr", 30},
                     {"ip", 0},
                     {"op", 30},
                     {"w", 100},
                     {"h", 100},
                     {"assets", Json::array()},
                     {"layers", layers}};
    return document.dump();
}

// Arguments: 0 in process, 1 in the worker.
void BM_CoverFrame(benchmark::State& state) {
    const bool inWorker = state.range(0) == 1;
    mediabench::BundleFolder folder;
    folder.write("cover", mediabench::loadingAnimation());
    auto player =
        inWorker ? media::AnimationPlayer::fromData(mediabench::loadingAnimation()) : folder.named("cover");
    if (!player || player->drawsInWorker() != inWorker) {
        state.SkipWithError("the animation did not load");
        return;
    }
    benchkit::IterationTimes times(state, inWorker ? "CoverFrame/worker" : "CoverFrame/in_process");
    int frame = 0;
    int late = 0;
    // Past the first frames (the worker's first frame at this size, its buffers' first use).
    for (int warm = 0; warm < 10; ++warm) {
        benchmark::DoNotOptimize(player->drawnFrame(warm, kCoverWidth, kCoverHeight, 3));
        std::this_thread::sleep_for(kDisplayFrame);
    }
    const double appBefore = processCpuSeconds();
    const double workersBefore = childrenCpuSeconds();
    for (auto _ : state) {
        const double before = threadCpuSeconds();
        auto image = player->drawnFrame(frame, kCoverWidth, kCoverHeight, 3);
        const double spent = threadCpuSeconds() - before;
        state.SetIterationTime(spent);
        times.add(spent * 1000);
        late += image ? 0 : 1;
        benchmark::DoNotOptimize(image);
        image.reset();
        frame = (frame + 1) % player->frameCount();
        std::this_thread::sleep_for(kDisplayFrame);
    }
    // The last frame drawn ahead is the worker's work too.
    std::this_thread::sleep_for(kDisplayFrame);
    const double frames = double(state.iterations());
    const double app = (processCpuSeconds() - appBefore) / frames;
    const double workers = (childrenCpuSeconds() - workersBefore) / frames;
    times.report();
    state.counters["app_ms"] = app * 1000;
    state.counters["worker_ms"] = workers * 1000;
    state.counters["all_ms"] = (app + workers) * 1000;
    state.counters["late"] = late;
    if (!player->refusal().empty())
        state.SkipWithError(("refused: " + player->refusal()).c_str());
}
BENCHMARK(BM_CoverFrame)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(600);

// The worker's painter (media/worker/AnimationPainter.h), compiled in: the work a worker does for a request.
void BM_CostliestAdmittedLoad(benchmark::State& state) {
    const std::string json = movingShapes(8000);
    state.counters["file_mb"] = double(json.size()) / 1e6;
    double slowest = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        media::animationdraw::AnimationPainter painter(json);
        slowest = std::max(slowest, processCpuSeconds() - before);
        if (!painter.loaded()) {
            state.SkipWithError("the animation did not load");
            break;
        }
    }
    state.counters["slowest_ms"] = slowest * 1000;
}
BENCHMARK(BM_CostliestAdmittedLoad)->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

// Argument: the frame's side.
void BM_CostliestAdmittedFrame(benchmark::State& state) {
    const media::animationdraw::AnimationPainter painter(movingShapes(0));
    if (!painter.loaded()) {
        state.SkipWithError("the animation did not load");
        return;
    }
    const int side = int(state.range(0));
    std::vector<std::uint8_t> pixels(std::size_t(side) * std::size_t(side) * 4);
    std::size_t frame = 0;
    double slowest = 0;
    for (auto _ : state) {
        const double before = processCpuSeconds();
        painter.paint(frame, side, side, pixels);
        slowest = std::max(slowest, processCpuSeconds() - before);
        benchmark::DoNotOptimize(pixels.data());
        frame = (frame + 7) % painter.frameCount();
    }
    state.counters["slowest_ms"] = slowest * 1000;
}
BENCHMARK(BM_CostliestAdmittedFrame)
    ->Arg(1024)
    ->Arg(4096)
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);

// The yardstick (AnimationYardstick.h) beside the animations the app ships, drawn by the worker's painter
// compiled in, at a cover cell's size and at 1170 × 1170: each animation's dearest frame and its median
// frame, in yardstick frames (the yardstick's frame AnimationYardstick::kFrame, the cheaper of two draws, as
// a session measures it). Argument: the side of the square, 0 for the cell.
void BM_OrdinaryCoversInYardsticks(benchmark::State& state) {
    const int width = state.range(0) == 0 ? kCoverWidth : int(state.range(0));
    const int height = state.range(0) == 0 ? kCoverHeight : int(state.range(0));
    std::vector<std::uint8_t> pixels(std::size_t(width) * std::size_t(height) * 4);
    auto cost = [&](const media::animationdraw::AnimationPainter& painter, std::size_t frame) {
        const double before = processCpuSeconds();
        painter.paint(frame, width, height, pixels);
        return processCpuSeconds() - before;
    };
    std::vector<std::string> documents;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(MEDIA_APP_ANIMATIONS)) {
        std::ifstream file(entry.path());
        std::stringstream text;
        text << file.rdbuf();
        if (entry.path().extension() == ".json" && text.str().find("\"layers\"") != std::string::npos)
            documents.push_back(text.str());
    }
    // A load's CPU, the cheaper of two.
    auto loadCost = [](const std::string& document) {
        double cheapest = 1e9;
        for (int time = 0; time < 2; ++time) {
            const double before = processCpuSeconds();
            const media::animationdraw::AnimationPainter painter(document);
            cheapest = std::min(cheapest, processCpuSeconds() - before);
        }
        return cheapest;
    };
    double dearest = 0;
    double median = 0;
    double dearestLoad = 0;
    for (auto _ : state) {
        const std::string& yardstickDocument = media::AnimationYardstick::document();
        const media::animationdraw::AnimationPainter yardstick(yardstickDocument);
        const double price = std::min(cost(yardstick, media::AnimationYardstick::kFrame),
                                      cost(yardstick, media::AnimationYardstick::kFrame));
        const double loadPrice = loadCost(yardstickDocument);
        for (const auto& document : documents) {
            // As a session prices a load: per yardstick's worth of bytes, at least one.
            const double worth = std::max(1.0, double(document.size()) / double(yardstickDocument.size()));
            dearestLoad = std::max(dearestLoad, loadCost(document) / (loadPrice * worth));
            const media::animationdraw::AnimationPainter painter(document);
            std::vector<double> frames;
            for (std::size_t frame = 0; frame < painter.frameCount(); ++frame)
                frames.push_back(cost(painter, frame) / price);
            std::sort(frames.begin(), frames.end());
            dearest = std::max(dearest, frames.back());
            median = std::max(median, frames[frames.size() / 2]);
        }
    }
    state.counters["animations"] = double(documents.size());
    state.counters["dearest_frame_yardsticks"] = dearest;
    state.counters["dearest_median_yardsticks"] = median;
    state.counters["dearest_load_yardsticks"] = dearestLoad;
}
BENCHMARK(BM_OrdinaryCoversInYardsticks)->Arg(0)->Arg(1170)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
