#include <photos/Interfaces.h>
#include <photos/PhotoManager.h>
#include <photos/PhotoPickerViewController.h>

#include <foundation/Interfaces.h>

#include <media/FakePhotoAuthorizer.h>
#include <media/FolderImageManager.h>
#include <media/ImageManager.h>
#include <media/PhotoLibrary.h>

#include <services/Ads.h>
#include <services/RecordingAds.h>

#include <host/HeadlessHost.h>

#include <ui/CollectionView.h>
#include <ui/NavigationController.h>
#include <ui/Window.h>

#include <core/RunLoop.h>
#include <core/UserDefaults.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <benchkit/IterationTimes.h>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

constexpr int kPhotos = 10000;
constexpr double kStep = 24;    // points per frame: a brisk scroll
constexpr double kRange = 6000; // the part of the grid scrolled through (about 60 rows)

// Counts the requests that reach the image manager: with no prefetching, a frame asks only for the
// cells that come into view.
class CountingImageManager final : public media::ImageManager {
public:
    explicit CountingImageManager(std::shared_ptr<media::ImageManager> inner) : m_inner(std::move(inner)) {}
    std::atomic<long> requests{0};

    media::ImageRequestID requestImage(const media::PhotoAsset& asset, gfx::Size targetSize,
                                       media::ImageContentMode contentMode,
                                       const media::ImageRequestOptions& options,
                                       ResultHandler handler) override {
        ++requests;
        return m_inner->requestImage(asset, targetSize, contentMode, options, std::move(handler));
    }
    void cancelImageRequest(media::ImageRequestID id) override { m_inner->cancelImageRequest(id); }

private:
    std::shared_ptr<media::ImageManager> m_inner;
};

// The CPU time of all the process's threads, in milliseconds.
double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A folder of small photos with distinct file dates.
fs::path makeFolder() {
    fs::path root = fs::temp_directory_path() / ("corvane-picker-bench-" + std::to_string(getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    std::vector<std::uint8_t> pixels(96 * 72 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = std::uint8_t((i * 7) % 251);
    auto image = gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 96, 72, std::move(pixels), true);
    auto bytes = *gfx::ImageEncoder::jpeg(*image, 0.8);
    for (int i = 0; i < kPhotos; ++i) {
        fs::path file = root / ("album" + std::to_string(i % 50)) / ("photo" + std::to_string(i) + ".jpg");
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        timespec times[2];
        times[0].tv_sec = 1000000000 + i * 60;
        times[0].tv_nsec = 0;
        times[1] = times[0];
        utimensat(AT_FDCWD, file.c_str(), times, 0);
    }
    return root;
}

// One scroll frame of the picker over 10,000 photos whose thumbnails are cached: the grid moves by a
// step, the layout pass places the cells (asking for the thumbnails of the cells coming into view) and
// the window is rendered at scale 3. `process_cpu_ms` is the CPU time of all the process's threads per
// frame.
void BM_PickerScrollFrame(benchmark::State& state) {
    const fs::path root = makeFolder();
    const fs::path defaultsFile = root.parent_path() / (root.filename().string() + "-defaults.json");
    {
        host::HeadlessHost host({390, 844}, 3.0);
        foundation::registerInterfaces();
        photos::registerInterfaces();
        auto ads = std::make_shared<services::RecordingAds>();
        ads->setDefaultOutcome(services::RecordingAds::Format::Banner,
                               services::RecordingAds::Outcome::filled());
        services::Ads::setShared(ads);

        auto authorizer = std::make_shared<media::FakePhotoAuthorizer>();
        authorizer->setAnswer(media::PhotoAuthorizationStatus::Authorized);
        auto library = media::PhotoLibrary::create(root, authorizer);
        auto counting =
            std::make_shared<CountingImageManager>(std::make_shared<media::FolderImageManager>(library));
        media::ImageManager::setDefaultManager(counting);
        core::UserDefaults defaults(defaultsFile);
        auto picker =
            ui::make<photos::PhotoPickerViewController>(photos::PhotoPickerViewController::Environment{
                photos::PhotoManager::create(library, counting), nullptr, &defaults});
        auto navigation = ui::make<ui::NavigationController>(picker);
        navigation->setNavigationBarHidden(true, false);
        host.window().setRootViewController(navigation);
        host.runTurns(2);
        core::RunLoop::main().runUntil([&] { return picker->isFinishedLoad(); }, 60);
        host.advance(1);
        auto& grid = *picker->collectionView;

        // Warm the thumbnail cache over the scrolled range.
        for (double y = 0; y <= kRange; y += kStep) {
            grid.setContentOffset({-6, y});
            host.runTurns(1);
        }
        const long before = counting->requests;
        host.runTurns(2);

        double y = 0;
        long frames = 0;
        long requests = 0;
        long contentsDrawn = 0;
        long picturesMade = 0;
        benchkit::IterationTimes times(state, "PickerScrollFrame");
        const double cpuStart = processCpuMs();
        for (auto _ : state) {
            auto lap = times.lap();
            y = y + kStep > kRange ? 0 : y + kStep;
            const long start = counting->requests;
            grid.setContentOffset({-6, y});
            host.runTurns(1);
            benchmark::DoNotOptimize(host.snapshot());
            const auto& drawn = host.window().lastRenderStats();
            contentsDrawn += drawn.contentsDrawn;
            picturesMade += drawn.layersRasterized;
            requests += counting->requests - start;
            ++frames;
        }
        const double cpu = processCpuMs() - cpuStart;
        times.report();
        state.counters["process_cpu_ms"] = cpu / double(std::max(1L, frames));
        state.counters["thumbnail_requests_per_frame"] = double(requests) / double(std::max(1L, frames));
        state.counters["visible_cells"] = double(grid.visibleCells().size());
        // Photos scaled into the frame and kept cell pictures made, per frame.
        state.counters["images_drawn_per_frame"] = double(contentsDrawn) / double(std::max(1L, frames));
        state.counters["pictures_made_per_frame"] = double(picturesMade) / double(std::max(1L, frames));
        state.counters["cells_per_row_step"] = 4.0 * kStep / (91.5 + 4);
        state.counters["warm_up_requests"] = double(before);
        media::ImageManager::setDefaultManager(nullptr);
        services::Ads::setShared(nullptr);
    }
    fs::remove_all(root);
    fs::remove(defaultsFile);
}
BENCHMARK(BM_PickerScrollFrame)->Unit(benchmark::kMillisecond)->Iterations(300);

} // namespace
