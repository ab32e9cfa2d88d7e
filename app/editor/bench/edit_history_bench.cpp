// Main-thread cost of recording an undo step of a document with five cut-out layers of 4000 × 3000
// pictures, each step the first snapshot of its pictures (no files yet). The files are written on the
// recorder's queue; the benchmark waits for them outside the timed part so the writer never competes.
#include <editor/CutoutEditRenderModel.h>
#include <editor/EditHistory.h>
#include <editor/EditModel.h>
#include <editor/EditorScale.h>

#include <cutout/CutoutStyleModel.h>

#include <core/RunLoop.h>

#include <gfx/Image.h>

#include <benchkit/IterationTimes.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kLayers = 5;
constexpr int kWidth = 4000;
constexpr int kHeight = 3000;

std::shared_ptr<gfx::Image> filled(gfx::Image::Format format, int channels, std::uint8_t value) {
    std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * channels, value);
    return gfx::Image::fromPixels(format, kWidth, kHeight, pixels);
}

// A temporary home for the edit folder, removed at the end.
struct TemporaryHome {
    std::filesystem::path folder;
    TemporaryHome() {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvane-bench-XXXXXX").string();
        folder = ::mkdtemp(pattern.data());
        ::setenv("CORVANE_HOME", folder.c_str(), 1);
    }
    ~TemporaryHome() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

void BM_RecordFiveCutoutLayers(benchmark::State& state) {
    TemporaryHome home;
    editor::setEditorScale(3);
    // Five layers of one cut-out, as after duplicating a layer: the same pictures, their own ids.
    const auto photo = filled(gfx::Image::Format::RGBA8, 4, 200);
    const auto mask = filled(gfx::Image::Format::A8, 1, 255);
    const auto cut = filled(gfx::Image::Format::RGBA8, 4, 120);
    editor::EditModel document;
    std::vector<std::shared_ptr<editor::CutoutEditRenderModel>> layers;
    for (int i = 0; i < kLayers; ++i) {
        auto layer = std::make_shared<editor::CutoutEditRenderModel>(
            cutout::CutoutStyleModel(photo, mask, cut), false);
        layer->id = "layer" + std::to_string(i);
        layers.push_back(layer);
        document.renderData.push_back(layer);
    }
    editor::EditHistory history({.document = [&]() -> const editor::EditModel& { return document; },
                                 .isPanelOpen = [] { return false; },
                                 .replay = [](auto, const auto&, const auto&) {},
                                 .buttonsChanged = [] {}});
    auto& loop = core::RunLoop::main();
    int step = 0;
    double shared = 0;
    double derived = 0;
    benchkit::IterationTimes times(state, "RecordFiveCutoutLayers");
    for (auto _ : state) {
        state.PauseTiming();
        ++step;
        for (auto& layer : layers) {
            // New result ids: none of this step's pictures has a file yet.
            layer->cutoutModel->id = "photo-" + std::to_string(step) + "-" + layer->id;
            layer->cutoutModel->maskID = "mask-" + std::to_string(step) + "-" + layer->id;
            layer->transform.tx = step;
        }
        state.ResumeTiming();

        {
            auto lap = times.lap();
            history.record(editor::EditRecordType::changeFrame, std::nullopt);
        }

        state.PauseTiming();
        const auto& snapshot = history.records().back().model;
        shared = derived = 0;
        for (const auto& model : snapshot.renderData) {
            auto layer = std::dynamic_pointer_cast<editor::CutoutEditRenderModel>(model);
            shared += layer && layer->cutoutModel && layer->cutoutModel->originalImage == photo &&
                      layer->cutoutModel->saveImage == cut;
            derived += model->thumbnailImage() || model->hdImage() || model->pictures().borderBuilder() ||
                       model->pictures().shadowImage() || model->pictures().basePaths();
        }
        loop.runUntil([&] { return history.pendingWrites() == 0; }, 600);
        state.ResumeTiming();
    }
    times.report();
    state.counters["layers_sharing_pictures"] = shared;
    state.counters["layers_with_derived_images"] = derived;
    editor::setEditorScale(std::nullopt);
}
BENCHMARK(BM_RecordFiveCutoutLayers)->Unit(benchmark::kMillisecond)->Iterations(4)->UseRealTime();

} // namespace
