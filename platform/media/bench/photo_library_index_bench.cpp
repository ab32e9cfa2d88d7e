#include <media/PhotoLibrary.h>

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <benchkit/IterationTimes.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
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

// The four phone-size photos and the trailer the phone folders are made of: the same bytes on every run and
// machine.
struct PhoneMaterial {
    std::vector<std::vector<std::uint8_t>> photos;
    std::vector<std::uint8_t> trailer;

    PhoneMaterial() {
        Noise noise;
        for (int variant = 0; variant < 4; ++variant)
            photos.push_back(phonePhoto(variant, noise));
        trailer = videoTrailer(noise);
    }

    const std::vector<std::uint8_t>& photo(int i) const { return photos[std::size_t(i % 4)]; }
    static fs::path name(int i) {
        return fs::path("Album " + std::to_string(i % kPhoneAlbums)) / ("IMG_" + std::to_string(i) + ".jpg");
    }
};

// 1,000 phone-size JPEGs (four photos of 3 to 5 MB in turn), every second one followed by a 2 MB trailer,
// in 10 album folders; made once.
class PhoneLibrary {
public:
    PhoneLibrary() {
        if (m_folder.root().empty())
            return;
        const PhoneMaterial material;
        for (int i = 0; i < kPhonePhotos; ++i) {
            const auto& photo = material.photo(i);
            m_smallest = std::min(m_smallest, photo.size());
            m_largest = std::max(m_largest, photo.size());
            m_folder.write(PhoneMaterial::name(i), photo,
                           i % 2 ? material.trailer : std::vector<std::uint8_t>{});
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

// What phones write into a photo's XMP block (after its EXIF block) when they append a video: a container
// directory whose items after the primary picture give their lengths.
std::vector<std::uint8_t> withMotionPhotoXmp(const std::vector<std::uint8_t>& jpeg, std::size_t videoBytes) {
    const std::string xmp =
        std::string("http://ns.adobe.com/xap/1.0/") + '\0' +
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/"
        "02/22-rdf-syntax-ns#\"><rdf:Description xmlns:Container=\"http://ns.google.com/"
        "photos/1.0/container/\" xmlns:Item=\"http://ns.google.com/photos/1.0/container/"
        "item/\"><Container:Directory><rdf:Seq><rdf:li rdf:parseType=\"Resource\">"
        "<Container:Item Item:Mime=\"image/jpeg\" Item:Semantic=\"Primary\" Item:Length=\"0\" "
        "Item:Padding=\"0\"/></rdf:li><rdf:li rdf:parseType=\"Resource\"><Container:Item "
        "Item:Mime=\"video/mp4\" Item:Semantic=\"MotionPhoto\" Item:Length=\"" +
        std::to_string(videoBytes) +
        "\" Item:Padding=\"0\"/></rdf:li></rdf:Seq></Container:Directory></rdf:Description>"
        "</rdf:RDF></x:xmpmeta>";
    // After the photo's first segment, its EXIF block, as phones write it.
    const std::size_t at = 4 + (std::size_t(jpeg[4]) << 8 | jpeg[5]);
    const std::size_t length = xmp.size() + 2;
    std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(at));
    out.reserve(jpeg.size() + length + 2);
    for (const unsigned byte : {0xFFu, 0xE1u, unsigned(length >> 8), unsigned(length & 0xFF)})
        out.push_back(std::uint8_t(byte));
    out.insert(out.end(), xmp.begin(), xmp.end());
    out.insert(out.end(), jpeg.begin() + std::ptrdiff_t(at), jpeg.end());
    return out;
}

// One folder of 1,000 phone-size photos (written, synced, removed with the object): ordinary photos (no
// trailer), photos with a 2 MB video after the end marker that their XMP declares, or the same without the
// XMP block (nothing says where the video starts). One set is on disk at a time: about 4 to 6 GB.
class PhoneSet {
public:
    enum Kind { Ordinary, Declared, Undeclared };

    explicit PhoneSet(Kind kind) : m_kind(kind) {
        if (m_folder.root().empty())
            return;
        static const PhoneMaterial material;
        for (int i = 0; i < kPhonePhotos; ++i) {
            const auto& photo = material.photo(i);
            if (kind == Declared)
                m_folder.write(PhoneMaterial::name(i), withMotionPhotoXmp(photo, material.trailer.size()),
                               material.trailer);
            else
                m_folder.write(PhoneMaterial::name(i), photo,
                               kind == Ordinary ? std::vector<std::uint8_t>{} : material.trailer);
        }
        ::sync();
    }

    Kind kind() const { return m_kind; }
    const fs::path& root() const { return m_folder.root(); }

    // The set of this kind, the one on disk before it removed first.
    static const PhoneSet& of(Kind kind) {
        static std::unique_ptr<PhoneSet> current;
        if (!current || current->kind() != kind) {
            current.reset();
            current = std::make_unique<PhoneSet>(kind);
        }
        return *current;
    }

private:
    Kind m_kind;
    GeneratedFolder m_folder;
};

// The probe of the round before the probe walked JPEGs to their end marker: the segments to the frame
// header through a stream, then the last 64 bytes (a photo with a trailer was left out as truncated).
bool lastRoundProbe(const fs::path& path) {
    std::error_code error;
    const auto fileSize = fs::file_size(path, error);
    std::ifstream file(path, std::ios::binary);
    if (error || !file)
        return false;
    const auto readAt = [&](std::uint64_t offset, std::size_t count) {
        std::vector<std::uint8_t> bytes(count);
        file.clear();
        file.seekg(std::streamoff(offset));
        file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(count));
        bytes.resize(std::size_t(std::max<std::streamsize>(file.gcount(), 0)));
        return bytes;
    };
    const auto head = readAt(0, std::min<std::uint64_t>(fileSize, 4096));
    if (head.size() < 3 || head[0] != 0xFF || head[1] != 0xD8)
        return false;
    std::uint64_t offset = 2;
    for (int segment = 0; segment < 128; ++segment) {
        const auto marker = readAt(offset, 4);
        if (marker.size() < 4 || marker[0] != 0xFF)
            return false;
        if (marker[1] == 0xFF) {
            ++offset;
            continue;
        }
        const unsigned length = unsigned(marker[2]) << 8 | marker[3];
        if (marker[1] == 0xD9 || marker[1] == 0xDA || length < 2 || offset + 2 + length > fileSize)
            return false;
        if (marker[1] == 0xE1 && length > 8) {
            const auto body = readAt(offset + 4, length - 2);
            if (body.size() != length - 2)
                return false;
            benchmark::DoNotOptimize(gfx::ImageDecoder::readMetadata(body)); // stands for the EXIF read
        } else if (marker[1] >= 0xC0 && marker[1] <= 0xCF && marker[1] != 0xC4 && marker[1] != 0xC8 &&
                   marker[1] != 0xCC) {
            if (readAt(offset + 4, 5).size() < 5)
                return false;
            const auto tail = readAt(fileSize - std::min<std::uint64_t>(fileSize, 64), 64);
            for (std::size_t i = 0; i + 1 < tail.size(); ++i)
                if (tail[i] == 0xFF && tail[i + 1] == 0xD9)
                    return true;
            return false;
        }
        offset += 2 + length;
    }
    return false;
}

// Each file under `root` probed by `probe`, spread over threads as the library's index spreads them.
std::size_t probeAll(const fs::path& root, const std::function<bool(const fs::path&)>& probe) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    const unsigned threads = std::clamp<unsigned>(
        unsigned(files.size() / 64), 1, std::min(8u, std::max(1u, std::thread::hardware_concurrency())));
    std::vector<std::size_t> listed(threads, 0);
    std::vector<std::thread> workers;
    for (unsigned t = 0; t < threads; ++t)
        workers.emplace_back([&, t] {
            for (std::size_t i = t; i < files.size(); i += threads)
                listed[t] += probe(files[i]) ? 1 : 0;
        });
    for (auto& worker : workers)
        worker.join();
    std::size_t count = 0;
    for (std::size_t n : listed)
        count += n;
    return count;
}

// Bytes this process has had read from storage (read-ahead included), from /proc/self/io.
std::uint64_t storageReadBytes() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "read_bytes:")
            return value;
    return 0;
}

// Whether the page cache can be dropped here (root, and the kernel allows it).
bool dropPageCache() {
    ::sync();
    std::ofstream drop("/proc/sys/vm/drop_caches");
    drop << "3\n";
    drop.flush();
    return bool(drop);
}

// The index of 1,000 phone-size photos, ordinary (0), with a declared trailer (1) or an undeclared one
// (2); cold (the page cache dropped before each iteration) or warm (1); by this build's library (0), by
// the last round's probe spread over threads as the library spreads them (1), or by this build's probe
// spread the same way (2), which compares the probes alone. Counters: photos listed, KB read from storage
// a photo, the first run and the median.
void BM_PhoneIndex(benchmark::State& state) {
    const auto set = PhoneSet::Kind(state.range(0));
    const bool cold = state.range(1) == 0;
    const int by = int(state.range(2));
    const fs::path root = PhoneSet::of(set).root();
    if (root.empty()) {
        state.SkipWithError("cannot make the photo folders");
        return;
    }
    if (cold && !dropPageCache()) {
        state.SkipWithError("the page cache cannot be dropped here");
        return;
    }
    static const char* const setNames[] = {"ordinary", "declared trailer", "undeclared trailer"};
    static const char* const byNames[] = {", library", ", last round's probe", ", this build's probe"};
    state.SetLabel(std::string(setNames[set]) + (cold ? ", cold" : ", warm") + byNames[by]);
    benchkit::IterationTimes times(state, "PhoneIndex/" + std::to_string(state.range(0)) + "/" +
                                              std::to_string(state.range(1)) + "/" +
                                              std::to_string(state.range(2)));
    std::size_t count = 0;
    std::uint64_t read = 0;
    if (!cold) // warmed once
        probeAll(root, [](const fs::path& path) { return bool(gfx::ImageDecoder::probeFile(path)); });
    for (auto _ : state) {
        if (cold) {
            state.PauseTiming();
            dropPageCache();
            state.ResumeTiming();
        }
        const std::uint64_t before = storageReadBytes();
        {
            auto lap = times.lap();
            if (by == 1) {
                count = probeAll(root, lastRoundProbe);
            } else if (by == 2) {
                count = probeAll(
                    root, [](const fs::path& path) { return bool(gfx::ImageDecoder::probeFile(path)); });
            } else {
                auto library = media::PhotoLibrary::create(root);
                count = library->fetchAssets(media::FetchOptions{media::MediaType::Image}).count();
            }
        }
        read += storageReadBytes() - before;
    }
    times.report();
    state.counters["photos"] = double(count);
    state.counters["read_kb_per_photo"] = double(read) / 1024.0 / double(state.iterations()) / kPhonePhotos;
}
BENCHMARK(BM_PhoneIndex)
    ->Apply([](benchmark::internal::Benchmark* bench) {
        // A set's cases one after another, so that one set is on disk at a time.
        for (int set : {PhoneSet::Ordinary, PhoneSet::Declared, PhoneSet::Undeclared})
            for (int cache : {0, 1})
                for (int by : {0, 1, 2})
                    bench->Args({set, cache, by});
    })
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace
