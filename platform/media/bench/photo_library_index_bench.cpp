#include <media/PhotoLibrary.h>

#include <gfx/Image.h>
#include <gfx/ImageEncoder.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

constexpr int kAlbums = 50;
constexpr int kPhotos = 10'000;

// 10,000 small JPEGs with EXIF dates, in 50 album folders; made once.
class GeneratedLibrary {
public:
    GeneratedLibrary() {
        std::string pattern = (fs::temp_directory_path() / "corvane-bench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            return;
        m_root = pattern;
        std::vector<std::uint8_t> pixels(64 * 48 * 4, 128);
        auto image = gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 64, 48, std::move(pixels), true);
        for (int i = 0; i < kPhotos; ++i) {
            gfx::ImageMetadata metadata;
            metadata.dateTimeOriginal = core::Date(1'500'000'000.0 + i * 3600.0);
            auto jpeg = gfx::ImageEncoder::jpeg(*image, 0.8, metadata);
            const fs::path folder = m_root / ("Album " + std::to_string(i % kAlbums));
            fs::create_directories(folder);
            std::ofstream(folder / ("IMG_" + std::to_string(i) + ".jpg"), std::ios::binary)
                .write(reinterpret_cast<const char*>(jpeg->data()), std::streamsize(jpeg->size()));
        }
    }
    ~GeneratedLibrary() {
        std::error_code error;
        if (!m_root.empty())
            fs::remove_all(m_root, error);
    }

    const fs::path& root() const { return m_root; }

private:
    fs::path m_root;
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

} // namespace
