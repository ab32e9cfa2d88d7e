// The automatic cutout as a user meets it, on the real models: a 12-megapixel photo picked into the cutout
// screen until its mask is drawn (wall time), and, in the same run, a plain ISNet forward at 1024 of the
// same photo through OpenCV for comparison.
//
// Run it as a whole in a fresh process: its first benchmark is the first cutout of a process, with the
// photo picked 3 s after start-up while the models load in the background (as the program starts that
// load after its first frame); the next is a cutout of the same process with the models loaded.
#include <cutout/AICutout.h>
#include <cutout/CoreMLManager.h>
#include <cutout/CutoutController.h>
#include <cutout/CutoutStyleModel.h>
#include <cutout/StepHistory.h>

#include <OrlinSegmentation/SegMat.h>

#include <foundation/BaseController.h>

#include <core/Bundle.h>
#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <host/HeadlessHost.h>

#include <ui/ImageView.h>
#include <ui/Window.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <tesselo/log.h>
#include <tesselo/resize.h>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// When the process started, near enough: static storage is set up before main.
const Clock::time_point kProcessStart = Clock::now();

constexpr const char* kPhoto = "/usr/lib/python3/dist-packages/skimage/data/astronaut.png";
constexpr int kWidth = 4000, kHeight = 3000;
constexpr int kReferenceSide = 1024;

// A private home, so the screen's step files and settings stay out of the user's, and no network.
struct Scratch {
    Scratch() {
        std::filesystem::create_directories(path);
        setenv("CORVANE_HOME", path.c_str(), 1);
        setenv("CORVANE_REMOTE_CONFIG_URL", "http://127.0.0.1:9/remote-config.json", 1);
        core::Bundle::setMainBundleFolder(CORVANE_RESOURCES_DIR);
        TESSELO::log_set_callback(nullptr);
    }
    ~Scratch() { std::filesystem::remove_all(path); }
    std::filesystem::path path{std::filesystem::temp_directory_path() / "corvane-auto-cutout-bench"};
};

// The astronaut scaled up to 4000 × 3000, as a decoder hands photos over (premultiplied B, G, R, A).
std::shared_ptr<gfx::Image> twelveMegapixelPhoto() {
    static const std::shared_ptr<gfx::Image> photo = []() -> std::shared_ptr<gfx::Image> {
        auto small = gfx::ImageDecoder::decodeFile(kPhoto).valueOr(nullptr);
        if (!small)
            return nullptr;
        auto drawable = small->drawable();
        std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
        TESSELO::resize_bilinear_c4(drawable->pixels().data(), pixels.data(), drawable->pixelWidth(),
                                    drawable->pixelHeight(), drawable->bytesPerRow(), kWidth, kHeight,
                                    kWidth * 4, 0);
        return gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, kWidth, kHeight,
                                      std::move(pixels), true);
    }();
    return photo;
}

// The program's window with a screen to present the cutout screen from.
struct Program {
    Scratch scratch;
    core::UserDefaults defaults{scratch.path / "defaults.json"};
    host::HeadlessHost host{{390, 844}, 3.0};
    std::shared_ptr<foundation::BaseController> presenter = ui::make<foundation::BaseController>();

    Program() {
        // A user who has seen the first cutout's tips: they would stay over the screen.
        defaults.setBool(cutout::CutoutController::kHasShowCutoutGuide1, true);
        host.window().setRootViewController(presenter);
        host.window().makeKeyAndVisible();
        host.runTurns(2);
    }

    // Picks `photo` into a new cutout screen and runs the program until the automatic mask is drawn.
    // Seconds from the pick to the drawn frame; negative when no mask came, with `error` saying why.
    double pickToMask(const std::shared_ptr<gfx::Image>& photo, std::string& error) {
        const auto picked = Clock::now();
        cutout::CutoutStyleModel model(photo);
        model.isNeedAi = true;
        auto screen = cutout::CutoutController::present(*presenter, model, {}, defaults);
        if (!screen->isViewLoaded()) {
            error = "the cutout screen was not presented (the last one is still up)";
            return -1;
        }
        // The slide-in ends on the program's clock, which here moves only when told: let it end now,
        // as it would long before the mask comes. A presentation still sliding in cannot be dismissed.
        host.advance(1);
        // The screen keeps the mask once it has drawn it into its bitmap and its mask view.
        const bool drawn =
            core::RunLoop::main().runUntil([&] { return screen->aiCutout().quickAIImage() != nullptr; }, 300);
        host.snapshot();
        const double seconds = std::chrono::duration<double>(Clock::now() - picked).count();
        // Gone for good before the next pick: the step files written, then the dismissal.
        core::RunLoop::main().runUntil([&] { return screen->canvas().history().pendingWrites() == 0; }, 60);
        presenter->dismiss(false);
        host.advance(1);
        if (presenter->presentedViewController() != nullptr) {
            error = "the cutout screen could not be closed";
            return -1;
        }
        if (!drawn) {
            error = "no mask came (are the models built? run scripts/setup)";
            return -1;
        }
        return seconds;
    }
};

Program& program() {
    static Program made;
    return made;
}

void BM_FirstCutoutPicked3sAfterStart(benchmark::State& state) {
    auto photo = twelveMegapixelPhoto();
    if (!photo) {
        state.SkipWithError("missing the astronaut photo (python3-skimage)");
        return;
    }
    Program& app = program();
    // As the program does once its first frame is shown.
    cutout::CoreMLManager::preloadSegmentation();
    std::this_thread::sleep_until(kProcessStart + std::chrono::seconds(3));
    for (auto _ : state) {
        std::string error;
        const double seconds = app.pickToMask(photo, error);
        if (seconds < 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_FirstCutoutPicked3sAfterStart)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Later cutouts of the same process: the models are loaded (the first cutout waited for them), so this
// is the screen's own path plus one request, against the plain forward below.
void BM_PickToMaskModelsLoaded(benchmark::State& state) {
    auto photo = twelveMegapixelPhoto();
    if (!photo) {
        state.SkipWithError("missing the astronaut photo (python3-skimage)");
        return;
    }
    Program& app = program();
    cutout::CoreMLManager::preloadSegmentation();
    std::string error;
    // Whatever ran before, the load is over once one mask has come.
    if (app.pickToMask(photo, error) < 0) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int loads = SegMat::seg_matting_load_count();
    for (auto _ : state) {
        const double seconds = app.pickToMask(photo, error);
        if (seconds < 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
    if (SegMat::seg_matting_load_count() != loads)
        state.SkipWithError("a later cutout loaded the models again");
}
BENCHMARK(BM_PickToMaskModelsLoaded)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

// The plain network at the size it was trained at: the photo fitted into the square (edges mirrored), one
// forward pass, the probability cut back to the photo's frame.
void BM_PlainForward1024Of12MP(benchmark::State& state) {
    auto photo = twelveMegapixelPhoto();
    cv::dnn::Net net = cv::dnn::readNetFromONNX(ORLIN_REFERENCE_MODEL);
    if (!photo || net.empty()) {
        state.SkipWithError("missing the photo or the reference model (run scripts/setup)");
        return;
    }
    net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    cv::Mat bgra(kHeight, kWidth, CV_8UC4, const_cast<uint8_t*>(photo->pixels().data()),
                 photo->bytesPerRow());
    auto forward = [&] {
        const int height = kReferenceSide * kHeight / kWidth, top = (kReferenceSide - height) / 2;
        cv::Mat fitted, rgb, square;
        cv::resize(bgra, fitted, {kReferenceSide, height}, 0, 0, cv::INTER_AREA);
        cv::cvtColor(fitted, rgb, cv::COLOR_BGRA2RGB);
        cv::copyMakeBorder(rgb, square, top, kReferenceSide - height - top, 0, 0, cv::BORDER_REFLECT_101);
        net.setInput(cv::dnn::blobFromImage(square, 1.0, {}, {}, false, false, CV_32F));
        cv::Mat out = net.forward();
        cv::Mat probability(kReferenceSide, kReferenceSide, CV_32F, out.ptr<float>());
        cv::Mat mask;
        cv::resize(probability(cv::Rect(0, top, kReferenceSide, height)), mask, {kWidth, kHeight});
        benchmark::DoNotOptimize(mask.data);
    };
    forward(); // the network's own set-up on its first pass
    for (auto _ : state)
        forward();
}
BENCHMARK(BM_PlainForward1024Of12MP)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace
