// The cutout screen with a 12-megapixel photo: one frame of the screen after the mask changed, and the
// save rendering (mask image, masked photo, trim).
#include <cutout/CutoutController.h>
#include <cutout/CutoutStyleModel.h>
#include <cutout/EraserUtil.h>

#include <foundation/BaseController.h>
#include <foundation/ImageUtilities.h>

#include <core/Bundle.h>
#include <core/UserDefaults.h>

#include <host/HeadlessHost.h>

#include <ui/ImageView.h>
#include <ui/Window.h>

#include <gfx/Color.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>

#include <benchkit/IterationTimes.h>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

// A private home, so the screen's step files and settings stay out of the user's.
struct Scratch {
    Scratch() {
        std::filesystem::create_directories(path);
        setenv("CORVANE_HOME", path.c_str(), 1);
        core::Bundle::setMainBundleFolder(CORVANE_RESOURCES_DIR);
    }
    ~Scratch() { std::filesystem::remove_all(path); }
    std::filesystem::path path{std::filesystem::temp_directory_path() / "corvane-cutout-screen-bench"};
};

// 4000 × 3000 pixels with some structure (bands of colour), at scale 1.
std::shared_ptr<gfx::Image> twelveMegapixels() {
    return gfx::ImageRenderer({4000, 3000}, 1, true).image([](gfx::Context& context) {
        for (int band = 0; band < 10; ++band) {
            context.setFillColor(gfx::Color::rgb(band / 10.0, 1 - band / 10.0, 0.5));
            context.fillRect({band * 400.0, 0, 400, 3000});
        }
    });
}

// A 512 × 384 mask keeping the columns [0, keep).
std::shared_ptr<gfx::Image> mask(int keep) {
    std::vector<std::uint8_t> alpha(512 * 384, 0);
    for (int y = 0; y < 384; ++y)
        for (int x = 0; x < keep; ++x)
            alpha[std::size_t(y) * 512 + std::size_t(x)] = 255;
    return gfx::Image::fromMask(alpha, 512, 384);
}

void BM_ScreenFrameAfterMaskChange(benchmark::State& state) {
    Scratch scratch;
    core::UserDefaults defaults(scratch.path / "defaults.json");
    host::HeadlessHost host({390, 844}, 3.0);
    auto presenter = ui::make<foundation::BaseController>();
    host.window().setRootViewController(presenter);
    host.window().makeKeyAndVisible();
    host.runTurns(2);
    cutout::CutoutStyleModel model(twelveMegapixels());
    model.isNeedAi = false;
    auto screen = cutout::CutoutController::present(*presenter, model, {}, defaults);
    host.advance(1);
    benchmark::DoNotOptimize(host.snapshot());
    const std::shared_ptr<gfx::Image> masks[] = {mask(300), mask(200)};
    int turn = 0;
    benchkit::IterationTimes times(state, "ScreenFrameAfterMaskChange");
    for (auto _ : state) {
        auto lap = times.lap();
        screen->views().maskView().setImage(masks[turn++ % 2]);
        benchmark::DoNotOptimize(host.snapshot());
    }
    times.report();
    host.runTurns(2);
}
BENCHMARK(BM_ScreenFrameAfterMaskChange)->Unit(benchmark::kMillisecond);

// What the save queue does for a 12-megapixel photo and its 512 × 384 mask.
void BM_SaveRendering(benchmark::State& state) {
    const auto photo = twelveMegapixels();
    auto bitmap = cutout::EraserUtil::create(gfx::Color::black(), 512, 384);
    bitmap->reset(mask(300).get());
    benchkit::IterationTimes times(state, "SaveRendering");
    for (auto _ : state) {
        auto lap = times.lap();
        auto maskImage = bitmap->image();
        auto cutout = foundation::ImageUtilities::applyingMaskImage(photo, maskImage);
        benchmark::DoNotOptimize(foundation::ImageUtilities::trimmedToAlpha(cutout));
    }
    times.report();
}
BENCHMARK(BM_SaveRendering)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

} // namespace
