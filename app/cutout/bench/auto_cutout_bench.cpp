// The automatic cutout as a user meets it, on the real models: a 12-megapixel photo of the photo library
// picked into the cutout screen until its mask is drawn (wall time, the picker's decode of the photo
// included), and, in alternating pairs with it, the same decode followed by a plain ISNet forward at 1024
// through OpenCV, the reference the pick-to-mask figure is set against.
//
// Run it as a whole in a fresh process: its first benchmark is the first cutout of a process, with the
// photo picked 3 s after start-up while the models load in the background (as the program starts that
// load after its first frame); the next runs the pairs with the models loaded.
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

#include <media/FakePhotoAuthorizer.h>
#include <media/FetchOptions.h>
#include <media/FolderImageManager.h>
#include <media/PhotoLibrary.h>

#include <ui/ImageView.h>
#include <ui/Window.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <tesselo/log.h>
#include <tesselo/resize.h>

#include <opencv2/core.hpp>
#include <opencv2/dnn.hpp>
#include <opencv2/imgproc.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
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
// What the picker asks the library for (PhotoManager::requestImage with the picker's target size).
constexpr int kPickerSide = 2048;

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

// The astronaut scaled up to 4000 × 3000 and kept as a JPEG file in a photo library of its own, as a phone's
// photo is; nothing when the photo or the encoder is missing.
struct PhotoFolder {
    std::filesystem::path root;
    std::shared_ptr<media::PhotoLibrary> library;
    std::optional<media::PhotoAsset> asset;

    explicit PhotoFolder(const std::filesystem::path& folder) : root(folder / "photos") {
        auto small = gfx::ImageDecoder::decodeFile(kPhoto).valueOr(nullptr);
        if (!small)
            return;
        auto drawable = small->drawable();
        std::vector<uint8_t> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
        TESSELO::resize_bilinear_c4(drawable->pixels().data(), pixels.data(), drawable->pixelWidth(),
                                    drawable->pixelHeight(), drawable->bytesPerRow(), kWidth, kHeight,
                                    kWidth * 4, 0);
        auto photo = gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, kWidth, kHeight,
                                            std::move(pixels), true);
        const auto jpeg = gfx::ImageEncoder::jpeg(*photo, 0.9);
        if (!jpeg)
            return;
        std::filesystem::create_directories(root);
        std::ofstream(root / "astronaut.jpg", std::ios::binary)
            .write(reinterpret_cast<const char*>(jpeg->data()), std::streamsize(jpeg->size()));
        auto authorizer = std::make_shared<media::FakePhotoAuthorizer>();
        authorizer->answer(media::PhotoAuthorizationStatus::Authorized);
        library = media::PhotoLibrary::create(root, authorizer);
        asset = library->fetchAssets(media::FetchOptions{media::MediaType::Image}).firstObject();
    }
};

// The photo as the picker has it decoded for the cutout (high quality, fitted into its target size), from
// an image manager of its own, so that no copy kept from an earlier pick stands in for the decode.
std::shared_ptr<gfx::Image> decodePicked(media::ImageManager& images, const media::PhotoAsset& asset) {
    media::ImageRequestOptions options;
    options.deliveryMode = media::ImageRequestOptions::DeliveryMode::HighQualityFormat;
    options.resizeMode = media::ImageRequestOptions::ResizeMode::Exact;
    options.version = media::ImageRequestOptions::Version::Current;
    options.networkAccessAllowed = true;
    std::shared_ptr<const gfx::Image> decoded;
    bool answered = false;
    images.requestImage(asset, {kPickerSide, kPickerSide}, media::ImageContentMode::AspectFit, options,
                        [&](std::shared_ptr<const gfx::Image> image, const media::ImageResultInfo&) {
                            decoded = std::move(image);
                            answered = true;
                        });
    core::RunLoop::main().runUntil([&] { return answered; }, 60);
    // The picker hands the screen its images through non-const pointers (they are never changed).
    return std::const_pointer_cast<gfx::Image>(decoded);
}

// The program's window with a screen to present the cutout screen from.
struct Program {
    Scratch scratch;
    core::UserDefaults defaults{scratch.path / "defaults.json"};
    host::HeadlessHost host{{390, 844}, 3.0};
    std::shared_ptr<foundation::BaseController> presenter = ui::make<foundation::BaseController>();
    PhotoFolder photos{scratch.path};

    Program() {
        // A user who has seen the first cutout's tips: they would stay over the screen.
        defaults.setBool(cutout::CutoutController::kHasShowCutoutGuide1, true);
        host.window().setRootViewController(presenter);
        host.window().makeKeyAndVisible();
        host.runTurns(2);
    }

    // Picks the library's photo (decoded as the picker does) into a new cutout screen and runs the program
    // until the automatic mask is drawn. Seconds from the pick to the drawn frame; negative when no mask
    // came, with `error` saying why.
    double pickToMask(std::string& error) {
        if (!photos.asset) {
            error = "missing the astronaut photo (python3-skimage)";
            return -1;
        }
        media::FolderImageManager images(photos.library);
        const auto picked = Clock::now();
        auto photo = decodePicked(images, *photos.asset);
        if (!photo) {
            error = "the picked photo was not decoded";
            return -1;
        }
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

// The plain network at the size it was trained at, on the photo as the picker decodes it: the photo fitted
// into the square (edges mirrored), one forward pass, the probability cut back to the photo's frame.
class PlainForward {
public:
    PlainForward() : m_net(cv::dnn::readNetFromONNX(ORLIN_REFERENCE_MODEL)) {
        if (!m_net.empty())
            m_net.setPreferableBackend(cv::dnn::DNN_BACKEND_OPENCV);
    }
    bool ready() const { return !m_net.empty(); }

    // Seconds from the pick (the decode started) to the mask at the photo's size; negative when the photo
    // could not be decoded.
    double pickToMask(const Program& app) {
        media::FolderImageManager images(app.photos.library);
        const auto picked = Clock::now();
        auto photo = decodePicked(images, *app.photos.asset);
        if (!photo)
            return -1;
        const int width = photo->pixelWidth(), height = photo->pixelHeight();
        cv::Mat bgra(height, width, CV_8UC4, const_cast<uint8_t*>(photo->pixels().data()),
                     photo->bytesPerRow());
        const int fittedHeight = kReferenceSide * height / width, top = (kReferenceSide - fittedHeight) / 2;
        cv::Mat fitted, rgb, square;
        cv::resize(bgra, fitted, {kReferenceSide, fittedHeight}, 0, 0, cv::INTER_AREA);
        cv::cvtColor(fitted, rgb, cv::COLOR_BGRA2RGB);
        cv::copyMakeBorder(rgb, square, top, kReferenceSide - fittedHeight - top, 0, 0,
                           cv::BORDER_REFLECT_101);
        m_net.setInput(cv::dnn::blobFromImage(square, 1.0, {}, {}, false, false, CV_32F));
        cv::Mat out = m_net.forward();
        cv::Mat probability(kReferenceSide, kReferenceSide, CV_32F, out.ptr<float>());
        cv::Mat mask;
        cv::resize(probability(cv::Rect(0, top, kReferenceSide, fittedHeight)), mask, {width, height});
        benchmark::DoNotOptimize(mask.data);
        return std::chrono::duration<double>(Clock::now() - picked).count();
    }

private:
    cv::dnn::Net m_net;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void BM_FirstCutoutPicked3sAfterStart(benchmark::State& state) {
    Program& app = program();
    // As the program does once its first frame is shown.
    cutout::CoreMLManager::preloadSegmentation();
    std::this_thread::sleep_until(kProcessStart + std::chrono::seconds(3));
    for (auto _ : state) {
        std::string error;
        const double seconds = app.pickToMask(error);
        if (seconds < 0) {
            state.SkipWithError(error.c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
}
BENCHMARK(BM_FirstCutoutPicked3sAfterStart)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Later cutouts of the same process (the models are loaded: the first cutout waited for them) against the
// plain forward, in pairs that alternate which goes first; both sides decode the picked photo. The time is
// the cutouts' median; the counters give the plain forward's median and the median of the pairs' ratios.
// The network's worker-thread count is process-wide, so the plain forward runs at the engine's.
void BM_PickToMaskAgainstPlainForwardInPairs(benchmark::State& state) {
    Program& app = program();
    PlainForward plain;
    if (!plain.ready()) {
        state.SkipWithError("missing the reference model (run scripts/setup)");
        return;
    }
    cutout::CoreMLManager::preloadSegmentation();
    std::string error;
    // Whatever ran before, the load is over once one mask has come; both sides' first passes are set-up.
    if (app.pickToMask(error) < 0 || plain.pickToMask(app) < 0) {
        state.SkipWithError(error.empty() ? "the picked photo was not decoded" : error.c_str());
        return;
    }
    const int loads = SegMat::seg_matting_load_count();
    std::vector<double> cutouts, forwards, ratios;
    for (auto _ : state) {
        for (int pair = 0; pair < state.range(0); ++pair) {
            double cutout = -1, forward = -1;
            if (pair % 2 == 0) {
                cutout = app.pickToMask(error);
                forward = plain.pickToMask(app);
            } else {
                forward = plain.pickToMask(app);
                cutout = app.pickToMask(error);
            }
            if (cutout < 0 || forward < 0) {
                state.SkipWithError(error.empty() ? "the picked photo was not decoded" : error.c_str());
                return;
            }
            cutouts.push_back(cutout);
            forwards.push_back(forward);
            ratios.push_back(cutout / forward);
        }
        state.SetIterationTime(median(cutouts));
    }
    if (SegMat::seg_matting_load_count() != loads) {
        state.SkipWithError("a later cutout loaded the models again");
        return;
    }
    state.counters["plain_ms"] = median(forwards) * 1000;
    state.counters["ratio"] = median(ratios);
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
}
BENCHMARK(BM_PickToMaskAgainstPlainForwardInPairs)
    ->ArgName("pairs")
    ->Arg(5)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
