// Saving a finished 4000 × 3000 picture into the photo library as the save page does: encoding (PNG
// for a picture with alpha, JPEG at full quality for an opaque one), the atomic documents file, the
// library's copy and the album move, until the one report arrives.
#include <photos/WUSaveImageUtil.h>

#include <media/FakePhotoAuthorizer.h>
#include <media/PhotoLibrary.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <core/FileManager.h>
#include <core/UUID.h>

#include <benchkit/IterationTimes.h>

#include <benchmark/benchmark.h>

#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>

namespace {

namespace fs = std::filesystem;

// A composition: a two-way gradient background with a soft-edged disc and a little grain, the way an
// edited photo is smooth in places and textured in others. Without `alpha` it is opaque; with it the
// background is transparent outside the disc.
std::shared_ptr<gfx::Image> composition(bool alpha) {
    const int width = 4000, height = 3000;
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    std::uint32_t seed = 12345;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int grain = int(seed >> 29) - 4;
            auto* p = pixels.data() + (std::size_t(y) * width + x) * 4;
            const double dx = x - 2000.0, dy = y - 1500.0;
            const double inside = std::clamp((1300.0 - std::sqrt(dx * dx + dy * dy)) / 40.0, 0.0, 1.0);
            p[0] = std::uint8_t(std::clamp(60 + x * 150 / width + grain, 0, 255));
            p[1] = std::uint8_t(std::clamp(90 + y * 120 / height + grain, 0, 255));
            p[2] = std::uint8_t(std::clamp(int(200 - 120 * inside) + grain, 0, 255));
            p[3] = alpha ? std::uint8_t(255 * inside) : 255;
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(pixels), !alpha);
}

// What drawing produces: premultiplied BGRA, unpremultiplied row by row while it is encoded.
std::shared_ptr<const gfx::Image> drawn(bool alpha) {
    return composition(alpha)->converted(gfx::Image::Format::BGRA8Premultiplied);
}

void saveImage(benchmark::State& state, const char* key, bool alpha, bool premultiplied = false) {
    const fs::path folder = fs::temp_directory_path() / ("corvane-save-bench-" + core::UUID().uuidString());
    auto authorizer = std::make_shared<media::FakePhotoAuthorizer>();
    authorizer->answer(media::PhotoAuthorizationStatus::Authorized);
    auto library = media::PhotoLibrary::create(folder / "library", authorizer);
    photos::WUSaveImageUtil saver(library, folder / "Documents");
    const std::shared_ptr<const gfx::Image> image = premultiplied ? drawn(alpha) : composition(alpha);

    std::mutex mutex;
    std::condition_variable reported;
    benchkit::IterationTimes times(state, key);
    for (auto _ : state) {
        auto lap = times.lap();
        bool done = false, success = false;
        saver.saveImage(image, [&](bool ok, const std::string&, const photos::WUSaveImageUtil::Info&) {
            std::lock_guard lock(mutex);
            done = true;
            success = ok;
            reported.notify_all();
        });
        std::unique_lock lock(mutex);
        reported.wait(lock, [&] { return done; });
        if (!success) {
            state.SkipWithError("the save failed");
            break;
        }
    }
    times.report();
    const auto kept = folder / "Documents" / (alpha ? "Corvane.png" : "Corvane.jpg");
    if (auto size = fs::exists(kept) ? fs::file_size(kept) : 0)
        state.counters["file_MiB"] = double(size) / (1024 * 1024);
    library.reset();
    fs::remove_all(folder);
}

void BM_SaveImageWithAlpha(benchmark::State& state) {
    saveImage(state, "SaveImageWithAlpha", true);
}
BENCHMARK(BM_SaveImageWithAlpha)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SaveImageOpaque(benchmark::State& state) {
    saveImage(state, "SaveImageOpaque", false);
}
BENCHMARK(BM_SaveImageOpaque)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SaveDrawnImageWithAlpha(benchmark::State& state) {
    saveImage(state, "SaveDrawnImageWithAlpha", true, true);
}
BENCHMARK(BM_SaveDrawnImageWithAlpha)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_SaveDrawnImageOpaque(benchmark::State& state) {
    saveImage(state, "SaveDrawnImageOpaque", false, true);
}
BENCHMARK(BM_SaveDrawnImageOpaque)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

} // namespace

namespace {

// The encodings alone, to see what a save spends on them.
void encode(benchmark::State& state, const char* key, bool alpha, int mode) {
    const auto image = composition(alpha);
    std::size_t size = 0;
    benchkit::IterationTimes times(state, key);
    for (auto _ : state) {
        auto lap = times.lap();
        auto bytes = mode == 2
                         ? gfx::ImageEncoder::jpeg(*image, 1.0)
                         : gfx::ImageEncoder::png(*image, {},
                                                  mode == 1 ? gfx::ImageEncoder::PngCompression::Fast
                                                            : gfx::ImageEncoder::PngCompression::Default);
        size = bytes ? bytes->size() : 0;
        benchmark::DoNotOptimize(bytes);
    }
    times.report();
    state.counters["file_MiB"] = double(size) / (1024 * 1024);
}

void BM_EncodePngDefault(benchmark::State& state) {
    encode(state, "EncodePngDefault", true, 0);
}
BENCHMARK(BM_EncodePngDefault)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_EncodePngFast(benchmark::State& state) {
    encode(state, "EncodePngFast", true, 1);
}
BENCHMARK(BM_EncodePngFast)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_EncodeJpeg(benchmark::State& state) {
    encode(state, "EncodeJpeg", false, 2);
}
BENCHMARK(BM_EncodeJpeg)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace
