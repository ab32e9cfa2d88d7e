// What opening a 12-MP HEIC or AVIF photo costs the app (its container read here, the picture decoded by
// libheif in the worker for outside data and handed back), beside libheif's own decode of the same file in
// this process, the anchor; and a picker's tile of a HEIC photo (512 × 512, filled: made from the file's
// thumbnail item) beside libheif's decode of that thumbnail item. Real time: the worker's work is not this
// process's CPU time. A case's first iteration starts the worker (its warm-up included); the later ones find
// it idle.
//
// The photos: 4032 × 3024 (a phone's 12 MP), a smooth picture with a little noise, coded by heif-enc once
// per run: HEIC at quality 80 with a 768 × 576 thumbnail (as large as the tile needs) or a 320 × 240 one
// (as phones write it: shown scaled up in the tile), and AVIF at quality 60.
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>

#include <testkit/HeifFiles.h>

#include <benchkit/IterationTimes.h>
#include <benchmark/benchmark.h>

#include <libheif/heif.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int kWidth = 4032, kHeight = 3024;
constexpr double kTile = 512;

std::shared_ptr<gfx::Image> photoLike() {
    std::vector<std::uint8_t> pixels(std::size_t(kWidth) * kHeight * 4);
    std::uint32_t seed = 1;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int noise = int(seed >> 28) - 8;
            std::uint8_t* p = &pixels[(std::size_t(y) * kWidth + x) * 4];
            p[0] = std::uint8_t(
                std::clamp(int(128 + 100 * std::sin(x * 0.003) * std::cos(y * 0.004)) + noise, 0, 255));
            p[1] = std::uint8_t(std::clamp(x * 255 / kWidth + noise, 0, 255));
            p[2] = std::uint8_t(std::clamp(y * 255 / kHeight + noise, 0, 255));
            p[3] = 255;
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, kWidth, kHeight, std::move(pixels), true);
}

enum class Photo { Heic, HeicPhoneThumbnail, Avif };

// A photo's file, made once.
const std::filesystem::path& photoFile(Photo photo) {
    static const testkit::TemporaryFolder folder;
    auto make = [](const testkit::heif::EncodeSpec& spec, const char* name) {
        const Bytes bytes = testkit::heif::encoded(*photoLike(), spec);
        const auto file = folder / name;
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return file;
    };
    switch (photo) {
    case Photo::Heic: {
        static const auto path = make({false, 768, 80}, "IMG_0001.HEIC");
        return path;
    }
    case Photo::HeicPhoneThumbnail: {
        static const auto path = make({false, 320, 80}, "IMG_0002.HEIC");
        return path;
    }
    case Photo::Avif:
        break;
    }
    static const auto path = make({true, 0, 60}, "IMG_0003.avif");
    return path;
}

Bytes fileBytes(Photo photo) {
    std::ifstream in(photoFile(photo), std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

gfx::ImageDecoder::Options tile() {
    gfx::ImageDecoder::Options options;
    options.targetPixelSize = gfx::Size{kTile, kTile};
    options.targetFit = gfx::ImageDecoder::TargetFit::Fill;
    return options;
}

// As the app opens it: from the file, full size or as a tile.
void open(benchmark::State& state, const char* name, Photo photo, const gfx::ImageDecoder::Options& options,
          int width) {
    // The photo made before the timing; the first iteration starts the worker (later ones find it idle).
    photoFile(photo);
    benchkit::IterationTimes times(state, name);
    for (auto _ : state) {
        auto lap = times.lap();
        auto image = gfx::ImageDecoder::decodeFile(photoFile(photo), options);
        if (!image || (*image)->pixelWidth() != width) {
            state.SkipWithError("the photo did not open at its size");
            return;
        }
        benchmark::DoNotOptimize(image);
    }
    times.report();
}

void BM_HeicOpen12MP(benchmark::State& state) {
    open(state, "HeicOpen12MP", Photo::Heic, {}, kWidth);
}

void BM_AvifOpen12MP(benchmark::State& state) {
    open(state, "AvifOpen12MP", Photo::Avif, {}, kWidth);
}

void BM_HeicTile12MP(benchmark::State& state) {
    open(state, "HeicTile12MP", Photo::Heic, tile(), int(std::lround(kTile * kWidth / kHeight)));
}

// The phone's thumbnail, 320 x 240, comes back at its own size.
void BM_HeicTile12MPPhoneThumbnail(benchmark::State& state) {
    open(state, "HeicTile12MPPhoneThumbnail", Photo::HeicPhoneThumbnail, tile(), 320);
}

// The anchors: libheif's own decode of the file read from disk, of its primary or of its thumbnail item, to
// interleaved RGB as its tools decode it.
void libheif(benchmark::State& state, const char* name, Photo photo, bool thumbnail) {
    photoFile(photo);
    benchkit::IterationTimes times(state, name);
    for (auto _ : state) {
        auto lap = times.lap();
        const Bytes file = fileBytes(photo);
        heif_context* context = heif_context_alloc();
        heif_image_handle* primary = nullptr;
        heif_image_handle* handle = nullptr;
        heif_image* image = nullptr;
        bool decoded =
            !heif_context_read_from_memory_without_copy(context, file.data(), file.size(), nullptr).code &&
            !heif_context_get_primary_image_handle(context, &primary).code;
        if (decoded && thumbnail) {
            heif_item_id id = 0;
            decoded = heif_image_handle_get_list_of_thumbnail_IDs(primary, &id, 1) == 1 &&
                      !heif_image_handle_get_thumbnail(primary, id, &handle).code;
        }
        decoded = decoded && !heif_decode_image(thumbnail ? handle : primary, &image, heif_colorspace_RGB,
                                                heif_chroma_interleaved_RGB, nullptr)
                                  .code;
        benchmark::DoNotOptimize(image);
        heif_image_release(image);
        heif_image_handle_release(handle);
        heif_image_handle_release(primary);
        heif_context_free(context);
        if (!decoded) {
            state.SkipWithError("libheif did not decode the photo");
            return;
        }
    }
    times.report();
}

void BM_LibheifDecode12MP(benchmark::State& state) {
    libheif(state, "LibheifDecode12MP", Photo::Heic, false);
}

void BM_LibheifDecodeAvif12MP(benchmark::State& state) {
    libheif(state, "LibheifDecodeAvif12MP", Photo::Avif, false);
}

void BM_LibheifDecodeThumbnailItem(benchmark::State& state) {
    libheif(state, "LibheifDecodeThumbnailItem", Photo::Heic, true);
}

void BM_LibheifDecodePhoneThumbnailItem(benchmark::State& state) {
    libheif(state, "LibheifDecodePhoneThumbnailItem", Photo::HeicPhoneThumbnail, true);
}

BENCHMARK(BM_HeicOpen12MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibheifDecode12MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AvifOpen12MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibheifDecodeAvif12MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeicTile12MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibheifDecodeThumbnailItem)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeicTile12MPPhoneThumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibheifDecodePhoneThumbnailItem)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
