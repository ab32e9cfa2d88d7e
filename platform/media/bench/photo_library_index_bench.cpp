#include <media/PhotoLibrary.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <benchkit/IterationTimes.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kAlbums = 50;
constexpr int kPhotos = 10'000;

// A photo folder in a temporary folder of its own, removed with the object.
class GeneratedFolder {
public:
    GeneratedFolder() {
        std::string pattern = (fs::temp_directory_path() / "corvane-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            m_root = pattern;
    }
    ~GeneratedFolder() {
        std::error_code error;
        if (!m_root.empty())
            fs::remove_all(m_root, error);
    }
    GeneratedFolder(const GeneratedFolder&) = delete;
    GeneratedFolder& operator=(const GeneratedFolder&) = delete;

    const fs::path& root() const { return m_root; }

    void write(const fs::path& relative, const std::vector<std::uint8_t>& bytes,
               const std::vector<std::uint8_t>& tail = {}) const {
        fs::create_directories((m_root / relative).parent_path());
        std::ofstream file(m_root / relative, std::ios::binary);
        file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        file.write(reinterpret_cast<const char*>(tail.data()), std::streamsize(tail.size()));
    }

private:
    fs::path m_root;
};

// 10,000 small JPEGs with EXIF dates, in 50 album folders; made once.
class GeneratedLibrary {
public:
    GeneratedLibrary() {
        if (m_folder.root().empty())
            return;
        std::vector<std::uint8_t> pixels(64 * 48 * 4, 128);
        auto image = gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 64, 48, std::move(pixels), true);
        for (int i = 0; i < kPhotos; ++i) {
            gfx::ImageMetadata metadata;
            metadata.dateTimeOriginal = core::Date(1'500'000'000.0 + i * 3600.0);
            auto jpeg = gfx::ImageEncoder::jpeg(*image, 0.8, metadata);
            m_folder.write(fs::path("Album " + std::to_string(i % kAlbums)) /
                               ("IMG_" + std::to_string(i) + ".jpg"),
                           *jpeg);
        }
    }

    const fs::path& root() const { return m_folder.root(); }

private:
    GeneratedFolder m_folder;
};

void BM_IndexTenThousandPhotosCold(benchmark::State& state) {
    static GeneratedLibrary generated;
    if (generated.root().empty()) {
        state.SkipWithError("cannot make the photo folder");
        return;
    }
    std::size_t count = 0;
    for (auto _ : state) {
        auto library = media::PhotoLibrary::create(generated.root()); // a new object: nothing is known
        count = library->fetchAssets(media::FetchOptions{media::MediaType::Image}).count();
    }
    state.counters["photos"] = double(count);
}
BENCHMARK(BM_IndexTenThousandPhotosCold)->Unit(benchmark::kMillisecond)->UseRealTime();

constexpr int kPhoneAlbums = 10;
constexpr int kPhonePhotos = 1'000;
constexpr std::size_t kTrailerBytes = std::size_t(2) << 20;

// Deterministic pseudo-random bytes.
class Noise {
public:
    std::uint8_t next() {
        m_state = m_state * 1664525u + 1013904223u;
        return std::uint8_t(m_state >> 24);
    }

private:
    std::uint32_t m_state{12345};
};

// A 12-megapixel photo of 3 to 5 MB: smooth light with grain, as a phone's JPEG at quality 0.9.
std::vector<std::uint8_t> phonePhoto(int variant, Noise& noise) {
    constexpr int width = 4032;
    constexpr int height = 3024;
    const int grain = 30 + 5 * variant;
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            std::uint8_t* p = pixels.data() + (std::size_t(y) * width + x) * 4;
            const int base[3] = {x * 255 / width, y * 255 / height,
                                 (x + y + variant * 500) * 255 / (width + height)};
            for (int c = 0; c < 3; ++c)
                p[c] = std::uint8_t(std::clamp(base[c] + noise.next() % grain - grain / 2, 0, 255));
            p[3] = 255;
        }
    auto image = gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(pixels), true);
    gfx::ImageMetadata metadata;
    metadata.dateTimeOriginal = core::Date(1'700'000'000.0 + variant * 86'400.0);
    return *gfx::ImageEncoder::jpeg(*image, 0.9, metadata);
}

// What a phone appends after a photo's end marker: a short video ("ftyp" box first), 2 MB here. No 0xFF
// byte, so no end marker shows in its last bytes.
std::vector<std::uint8_t> videoTrailer(Noise& noise) {
    std::vector<std::uint8_t> trailer(kTrailerBytes);
    const std::uint8_t box[] = {0, 0, 0, 0x18, 'f', 't', 'y', 'p', 'm', 'p', '4', '2'};
    std::copy(std::begin(box), std::end(box), trailer.begin());
    for (std::size_t i = sizeof box; i < trailer.size(); ++i)
        trailer[i] = std::min<std::uint8_t>(noise.next(), 0xfe);
    return trailer;
}

// 1,000 phone-size JPEGs (four photos of 3 to 5 MB in turn), every second one followed by a 2 MB trailer,
// in 10 album folders; made once. The same bytes on every run and machine.
class PhoneLibrary {
public:
    PhoneLibrary() {
        if (m_folder.root().empty())
            return;
        Noise noise;
        std::vector<std::vector<std::uint8_t>> photos;
        for (int variant = 0; variant < 4; ++variant)
            photos.push_back(phonePhoto(variant, noise));
        const std::vector<std::uint8_t> trailer = videoTrailer(noise);
        for (int i = 0; i < kPhonePhotos; ++i) {
            const auto& photo = photos[std::size_t(i % 4)];
            m_smallest = std::min(m_smallest, photo.size());
            m_largest = std::max(m_largest, photo.size());
            m_folder.write(fs::path("Album " + std::to_string(i % kPhoneAlbums)) /
                               ("IMG_" + std::to_string(i) + ".jpg"),
                           photo, i % 2 ? trailer : std::vector<std::uint8_t>{});
        }
        // Written back now, so that the timed indexes read clean cached pages.
        ::sync();
    }

    const fs::path& root() const { return m_folder.root(); }
    std::size_t smallest() const { return m_smallest; }
    std::size_t largest() const { return m_largest; }

private:
    GeneratedFolder m_folder;
    std::size_t m_smallest{~std::size_t(0)};
    std::size_t m_largest{0};
};

// A new library over the phone-size photos (files in the page cache): how many are listed and how long
// the index takes.
void BM_IndexThousandPhoneSizePhotosCold(benchmark::State& state) {
    static PhoneLibrary generated;
    if (generated.root().empty()) {
        state.SkipWithError("cannot make the photo folder");
        return;
    }
    benchkit::IterationTimes times(state, "IndexThousandPhoneSizePhotosCold");
    std::size_t count = 0;
    for (auto _ : state) {
        auto lap = times.lap();
        auto library = media::PhotoLibrary::create(generated.root());
        count = library->fetchAssets(media::FetchOptions{media::MediaType::Image}).count();
    }
    times.report();
    state.counters["photos"] = double(count);
    state.counters["smallest_mb"] = double(generated.smallest()) / 1e6;
    state.counters["largest_mb"] = double(generated.largest()) / 1e6;
}
BENCHMARK(BM_IndexThousandPhoneSizePhotosCold)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
