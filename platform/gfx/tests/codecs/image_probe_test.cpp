#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <testkit/CallCost.h>
#include <testkit/HeifFiles.h>
#include <testkit/HostileExif.h>
#include <testkit/MemoryBound.h>
#include <testkit/TemporaryFolder.h>

#include "Codecs.h"
#include "support/HostilePictures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

using namespace gfx;
using Bytes = std::vector<std::uint8_t>;

namespace {

std::shared_ptr<Image> pattern(int w, int h) {
    Bytes px(std::size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = px.data() + (std::size_t(y) * w + x) * 4;
            p[0] = x < w / 2 ? 255 : 0; // left half red, right half blue
            p[2] = x < w / 2 ? 0 : 255;
            p[3] = 255;
        }
    return Image::fromBuffer(Image::Format::RGBA8, w, h, std::move(px), true);
}

std::string text(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Sets TZ for the scope: dates in EXIF are local time.
class TimeZone {
public:
    explicit TimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~TimeZone() {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> m_old;
};

} // namespace

TEST(ImageProbe, JpegGivesUprightSizeAndDateFromTheHeader) {
    testkit::TemporaryFolder folder;
    ImageMetadata metadata;
    metadata.exifOrientation = 6;
    metadata.dateTimeOriginal = core::Date(1'600'000'000);
    auto jpeg = ImageEncoder::jpeg(*pattern(40, 20), 0.9, metadata);
    ASSERT_TRUE(jpeg);
    auto path = folder.write("sideways.jpg", text(*jpeg));

    auto probe = ImageDecoder::probeFile(path);
    ASSERT_TRUE(probe) << probe.error().message;
    EXPECT_EQ(probe->type, ImageDecoder::Type::Jpeg);
    EXPECT_EQ(probe->pixelSize, (Size{20, 40})); // stored 40×20, shown turned a quarter
    EXPECT_EQ(probe->metadata.exifOrientation, 6);
    EXPECT_EQ(probe->metadata.dateTimeOriginal, core::Date(1'600'000'000));

    // The decoder agrees: the tag turns the stored pixels upright, the stored left (red) half on top.
    auto decoded = ImageDecoder::decodeFile(path).valueOr(nullptr);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelWidth(), 20);
    EXPECT_EQ(decoded->pixelHeight(), 40);
    auto top = decoded->converted(Image::Format::RGBA8);
    EXPECT_GT(top->row(5)[10 * 4 + 0], 200);
    EXPECT_GT(top->row(35)[10 * 4 + 2], 200);
}

TEST(ImageProbe, DateIsReadWithItsOffsetElseAsLocalTime) {
    TimeZone zone("UTC+5"); // POSIX: five hours behind UTC
    ImageMetadata metadata;
    metadata.dateTimeOriginal = core::Date(1'500'000'000);
    auto jpeg = ImageEncoder::jpeg(*pattern(8, 8), 0.9, metadata);
    ASSERT_TRUE(jpeg);
    // Written as local wall time with "-05:00"; read back, the offset gives the same instant in any zone.
    EXPECT_NE(text(*jpeg).find("-05:00"), std::string::npos);
    {
        TimeZone other("UTC-3");
        EXPECT_EQ(ImageDecoder::readMetadata(*jpeg)->dateTimeOriginal, core::Date(1'500'000'000));
    }
    // Without the offset tag the wall time is taken as local time.
    std::string withoutOffset = text(*jpeg);
    auto at = withoutOffset.find("-05:00");
    withoutOffset.replace(at, 6, "xxxxxx");
    Bytes bytes(withoutOffset.begin(), withoutOffset.end());
    {
        TimeZone other("UTC-3"); // three hours ahead: the same wall time is eight hours earlier
        EXPECT_EQ(ImageDecoder::readMetadata(bytes)->dateTimeOriginal, core::Date(1'500'000'000 - 8 * 3600));
    }
}

TEST(ImageProbe, EachFormatGivesItsSizeAndBrokenFilesFail) {
    testkit::TemporaryFolder folder;
    auto image = pattern(30, 17);
    auto png = ImageEncoder::png(*image);
    auto webp = ImageEncoder::webp(*image, 0.8);
    auto jpeg = ImageEncoder::jpeg(*image, 0.8);
    ASSERT_TRUE(png && webp && jpeg);
    for (const auto& [name, bytes] :
         {std::pair{"a.png", *png}, std::pair{"a.webp", *webp}, std::pair{"a.jpg", *jpeg}}) {
        auto probe = ImageDecoder::probeFile(folder.write(name, text(bytes)));
        ASSERT_TRUE(probe) << name;
        EXPECT_EQ(probe->pixelSize, (Size{30, 17})) << name;
        // Cut short, the same file is refused.
        auto cut = ImageDecoder::probeFile(
            folder.write(std::string("cut-") + name, text(bytes).substr(0, bytes.size() * 2 / 3)));
        EXPECT_FALSE(cut) << name;
    }
    // A minimal GIF: header, logical screen 3×2, no colour table, trailer.
    const std::string gif = std::string("GIF89a\x03\x00\x02\x00\x00\x00\x00", 13) + ";";
    auto probe = ImageDecoder::probeFile(folder.write("a.gif", gif));
    ASSERT_TRUE(probe);
    EXPECT_EQ(probe->pixelSize, (Size{3, 2}));

    EXPECT_EQ(ImageDecoder::probeFile(folder.write("notes.txt", "not a picture")).error().code,
              "unknown-format");
    EXPECT_EQ(ImageDecoder::probeFile(folder / "missing.jpg").error().code, "unreadable-file");
    EXPECT_FALSE(ImageDecoder::probeFile(folder.write("header.jpg", std::string("\xff\xd8\xff\xe0\x00", 5))));
}

TEST(ImageProbe, TheFirstExifBlockCountsAsTheDecoderReadsIt) {
    // Two EXIF segments that disagree: the probe's upright size and orientation are the decoder's.
    testkit::TemporaryFolder folder;
    auto plain = ImageEncoder::jpeg(*pattern(40, 20), 0.9);
    ASSERT_TRUE(plain);
    auto block = [](int orientation) {
        auto tiff = testkit::exif::tiffHeader();
        testkit::exif::appendDirectory(tiff, {testkit::exif::orientation(orientation)});
        return tiff;
    };
    const Bytes jpeg = testkit::exif::jpegWithExif(testkit::exif::jpegWithExif(*plain, block(1)), block(6));
    auto decoded = ImageDecoder::decode(jpeg);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded.value()->pixelWidth(), 20);
    auto probe = ImageDecoder::probeFile(folder.write("two-blocks.jpg", text(jpeg)));
    ASSERT_TRUE(probe) << probe.error().message;
    EXPECT_EQ(probe->pixelSize, (Size{20, 40}));
    EXPECT_EQ(probe->metadata.exifOrientation, 6);
    EXPECT_EQ(ImageDecoder::readMetadata(jpeg)->exifOrientation, 6);
}

namespace {

using namespace gfx::hostile;

// Phones append a short video (an ISO media file: an "ftyp" box first) after a photo's end: 64 KB of it,
// without a byte that could pass for an end mark.
Bytes videoTrailer() {
    Bytes trailer{0x00, 0x00, 0x00, 0x18, 'f', 't', 'y', 'p', 'i', 's', 'o', 'm', 0, 0, 2, 0};
    appendText(trailer, "isomiso2avc1mp41");
    for (std::size_t i = 0; trailer.size() < 64 * 1024 + 16; ++i)
        trailer.push_back(std::uint8_t(i * 7 % 251));
    return trailer;
}

Bytes followedBy(Bytes data, const Bytes& more) {
    append(data, more);
    return data;
}

// What a probe of the file answers: "W×H" or the error's message.
std::string probeAnswer(const std::filesystem::path& path) {
    const auto probe = ImageDecoder::probeFile(path);
    if (!probe)
        return probe.error().message;
    return std::to_string(int(probe->pixelSize.width)) + "x" + std::to_string(int(probe->pixelSize.height));
}

bool isTruncated(const std::string& answer) {
    return answer.find("is a truncated") != std::string::npos;
}

} // namespace

TEST(ImageProbe, DataAfterTheEndMarkIsAllowedAndAFileCutShortIsNot) {
    testkit::TemporaryFolder folder;
    const Bytes jpeg = *ImageEncoder::jpeg(*noisePicture(1024, 1024), 0.9);
    const Bytes png = *ImageEncoder::png(*noisePicture(64, 48));
    const Bytes gifData = gif(64, 48, {{0, 0, 64, 48, true}, {8, 8, 16, 16, true}});
    const Bytes trailer = videoTrailer();
    struct Case {
        const char* name;
        Bytes data;
        const char* size; // nullptr: refused as truncated
    };
    const Case cases[] = {
        {"JPEG with a video after its end", followedBy(jpeg, trailer), "1024x1024"},
        {"PNG with a video after IEND", followedBy(png, trailer), "64x48"},
        {"GIF with a video after its trailer", followedBy(gifData, trailer), "64x48"},
        {"JPEG cut in its scan data", cut(jpeg, jpeg.size() * 2 / 3), nullptr},
        {"PNG cut in its image data", cut(png, png.size() * 2 / 3), nullptr},
        {"GIF cut in its second frame", cut(gifData, gifData.size() - 40), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer = probeAnswer(folder.write("photo", text(c.data)));
        if (c.size) {
            EXPECT_EQ(answer, c.size);
        } else {
            EXPECT_TRUE(isTruncated(answer)) << answer;
        }
    }
    // The decoder agrees: the JPEG with its video decodes as the JPEG alone.
    const auto alone = ImageDecoder::decode(jpeg);
    const auto withVideo = ImageDecoder::decodeFile(folder.write("video.jpg", text(cases[0].data)));
    ASSERT_TRUE(alone && withVideo);
    EXPECT_TRUE(std::ranges::equal((*alone)->pixels(), (*withVideo)->pixels()));
}

// What a walk to a file's end must at least do, without the code under test: read the file a block at a
// time as far as a decode of it would read, and find the marker bytes in it.
void readAsFarAsADecode(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::uint64_t left =
        std::min<std::uint64_t>(std::filesystem::file_size(file),
                                ImageDecoder::kMaxFileBytesPerPixel * ImageDecoder::defaultMaxPixelCount);
    std::vector<char> block(64 * 1024);
    std::uint64_t marks = 0;
    while (left > 0) {
        in.read(block.data(), std::streamsize(std::min<std::uint64_t>(block.size(), left)));
        const std::streamsize got = in.gcount();
        if (got <= 0)
            break;
        const char* const end = block.data() + got;
        for (const char* at = block.data();
             (at = static_cast<const char*>(std::memchr(at, 0xFF, std::size_t(end - at)))) != nullptr; ++at)
            ++marks;
        left -= std::uint64_t(got);
    }
    volatile std::uint64_t sink = marks;
    (void)sink;
}

TEST(ImageProbe, AWalkToTheEndStaysWithinTheBudgetOfAProbe) {
    // 190 MB after the data, as a hole in the file: after a whole JPEG the walk stops at its end marker
    // and costs next to nothing; after one cut short it reads on to the file's end, a block at a time,
    // and is held to reading that much (in the same child) rather than to a second.
    constexpr std::uint64_t kTail = 190'000'000;
    // A walk to the end costs about one read of the file on a quiet machine; ten times that is far past
    // this.
    constexpr double kMaxRelativeCpu = 5.0;
    const Bytes jpeg = *ImageEncoder::jpeg(*noisePicture(64, 64), 0.9);
    struct Row {
        const char* name;
        Bytes data;
        bool truncated;
    };
    const Row rows[] = {
        {"JPEG 64x64 followed by 190 MB", jpeg, false},
        {"JPEG 64x64 cut in its scan data, followed by 190 MB", cut(jpeg, jpeg.size() * 2 / 3), true},
    };
    const testkit::TemporaryFolder folder;
    const auto file = folder / "photo.jpg";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::function<void()> yardstick;
        if (row.truncated)
            yardstick = [&] { readAsFarAsADecode(file); };
        const testkit::CallCost cost = testkit::measureCallAgainst(
            [&] {
                std::ofstream(file, std::ios::binary | std::ios::trunc)
                    .write(reinterpret_cast<const char*>(row.data.data()), std::streamsize(row.data.size()));
                std::filesystem::resize_file(file, row.data.size() + kTail);
                // Read once here, so that the call and the yardstick both find the file in the page cache.
                readAsFarAsADecode(file);
            },
            yardstick, [&] { return probeAnswer(file); });
        std::printf("[ cost     ] %-58s %s: %s\n", row.name, cost.figures().c_str(), cost.answer.c_str());
        ASSERT_TRUE(cost.returned) << cost.ending;
        if (row.truncated) {
            EXPECT_TRUE(isTruncated(cost.answer)) << cost.answer;
        } else {
            EXPECT_EQ(cost.answer, "64x64");
        }
        EXPECT_LE(cost.residentGrowth, testkit::memoryBound(std::uint64_t(16) << 20));
        // Sanitizer builds do not give comparable CPU figures.
        if (!testkit::callLimitsApply())
            continue;
        if (row.truncated) {
            EXPECT_LE(cost.relativeCpu(), kMaxRelativeCpu)
                << cost.cpuSeconds << " s against a yardstick of " << cost.yardstickCpuSeconds << " s";
        } else {
            EXPECT_LE(cost.cpuSeconds, 1.0);
        }
    }
}

namespace {

// A decode of the file at full size and at a thumbnail's, as "picture" or the error's message.
std::string decodeAnswer(const std::filesystem::path& path, bool thumbnail) {
    ImageDecoder::Options options;
    if (thumbnail)
        options.targetPixelSize = Size{512, 512};
    const auto image = ImageDecoder::decodeFile(path, options);
    return image ? "picture" : image.error().message;
}

Bytes withFramePrecision(Bytes jpeg, int bits) {
    jpeg[jpegMarkerAt(jpeg, 0xc0) + 4] = std::uint8_t(bits);
    return jpeg;
}

} // namespace

// The probe lists a JPEG exactly when the decoder gives a picture of it, at full size and at a
// thumbnail's: a file refused from its headers is refused by both, saying why; one that libjpeg stops
// only after its last row, or that holds what libjpeg takes, is listed and opened.
TEST(ImageProbe, ListsAJpegExactlyWhenTheDecoderGivesAPicture) {
    struct Row {
        const char* name;
        Bytes (*build)();
        // What the probe's refusal says, or nullptr when the file is listed.
        const char* refusal;
    };
    const Row rows[] = {
        // Headers libjpeg refuses before the first row, and arithmetic coding, which the decoder refuses.
        {"a second frame header", jpegWithSecondFrameHeader, "second JPEG frame header"},
        {"a scan naming component 9, which the frame lacks", jpegScanNamingComponent9, "scan header"},
        {"no quantisation table", jpegWithoutQuantisationTables, "quantisation table is missing"},
        {"sampled 3x1 and 2x1", jpegSampled3x1And2x1, "sampling factors"},
        {"a progressive first scan leaving out 14 bits", progressiveJpegLeavingOut14Bits,
         "parameters are not decoded"},
        {"a reserved marker before the scan", jpegWithReservedMarkerBeforeItsScan, "marker the decoder"},
        {"a reserved marker between progressive scans",
         [] {
             return jpegWithoutData(64, 64, 1, true, 3, true, {0xff, 0x02});
         },
         "marker the decoder"},
        {"progressive without Huffman tables", progressiveJpegWithoutHuffmanTables, "Huffman table"},
        {"an arithmetic-coded photo", [] { return smallPhotoJpeg(1, JpegCoding::Arithmetic); },
         "arithmetic-coded"},
        {"an arithmetic-coded progressive photo", [] { return smallPhotoJpeg(3, JpegCoding::Arithmetic); },
         "arithmetic-coded"},
        {"arithmetic-coded 16000x16000, one scan",
         [] { return withArithmeticFrame(jpegWithoutData(16000, 16000, 3, false, 1, true)); },
         "arithmetic-coded"},
        // The probe's other refusals.
        {"no frame header",
         [] {
             Bytes jpeg = jpegWithoutData(64, 64, 1, false, 1, true);
             Bytes out = cut(jpeg, jpegMarkerAt(jpeg, 0xc0));
             append(out, {0xff, 0xd9});
             return out;
         },
         "no JPEG frame header"},
        {"no scan",
         [] {
             Bytes jpeg = jpegWithoutData(64, 64, 1, false, 1, true);
             Bytes out = cut(jpeg, jpegMarkerAt(jpeg, 0xda));
             append(out, {0xff, 0xd9});
             return out;
         },
         "no JPEG scan"},
        {"an empty frame", [] { return jpegWithoutData(0, 64, 1, false, 1, true); }, "empty JPEG frame"},
        {"12-bit samples", [] { return withFramePrecision(jpegWithoutData(64, 64, 1, false, 1, true), 12); },
         "frame header the decoder refuses"},
        {"a stored picture of 16001x16000", [] { return jpegWithoutData(16001, 16000, 3, false, 1, true); },
         "beyond what is decoded"},
        {"progressive 8000x8000 colour", [] { return jpegWithoutData(8000, 8000, 3, true, 10, true); },
         "coefficients"},
        {"progressive 64x64, 20000 scans", [] { return jpegWithoutData(64, 64, 1, true, 20000, true); },
         "too costly"},
        {"a second start of image between progressive scans",
         [] {
             return jpegWithoutData(64, 64, 1, true, 3, true, {0xff, 0xd8});
         },
         "broken JPEG marker"},
        // Listed and opened.
        {"a photo", [] { return smallPhotoJpeg(3, JpegCoding::Baseline); }, nullptr},
        {"a progressive photo", [] { return smallPhotoJpeg(3, JpegCoding::Progressive); }, nullptr},
        {"baseline without Huffman tables (libjpeg's standard ones)", baselineJpegWithoutHuffmanTables,
         nullptr},
        {"200 segments before its frame", [] { return jpegWithSegmentsBeforeItsFrame(200); }, nullptr},
        // libjpeg stops only after the last row: the picture is whole.
        {"its baseline scan repeated", jpegWithRepeatedScan, nullptr},
        {"a reserved marker after its scan", jpegWithReservedMarkerAfterItsScan, nullptr},
    };
    const testkit::TemporaryFolder folder;
    const auto path = folder / "photo.jpg";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes data = row.build();
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        const std::string probe = probeAnswer(path);
        const bool listed = probe.find("the file") == std::string::npos;
        if (row.refusal) {
            EXPECT_NE(probe.find(row.refusal), std::string::npos) << probe;
        } else {
            EXPECT_TRUE(listed) << probe;
        }
        for (const bool thumbnail : {false, true}) {
            SCOPED_TRACE(thumbnail ? "thumbnail" : "full size");
            const std::string decoded = decodeAnswer(path, thumbnail);
            EXPECT_EQ(decoded == "picture", listed) << decoded;
            if (std::string_view(row.refusal ? row.refusal : "") == "arithmetic-coded") {
                EXPECT_NE(decoded.find("arithmetic-coded"), std::string::npos) << decoded;
            }
        }
    }
}

namespace {

namespace heif = testkit::heif;

// A HEIF photo's parts, coded by heif-enc once: 60 × 40 with a thumbnail, and a 64 × 64 tile.
const heif::File& heifPhoto(bool avif) {
    static const heif::File heic = heif::parts(heif::encoded(*pattern(60, 40), {false, 32}));
    static const heif::File av1 = heif::parts(heif::encoded(*pattern(60, 40), {true, 32}));
    return avif ? av1 : heic;
}

const heif::File& heifTile() {
    static const heif::File tile = heif::parts(heif::encoded(*pattern(64, 64)));
    return tile;
}

// Plain halves, which code quickly at any size.
const heif::File& heifTile2048() {
    static const heif::File tile = heif::parts(heif::encoded(*pattern(2048, 2048)));
    return tile;
}

heif::File heifPhotoWith(const std::vector<Bytes>& properties) {
    heif::File file = heifPhoto(false);
    for (const auto& property : properties)
        file.item(file.primary).properties.push_back(property);
    return file;
}

// The photo with an EXIF item saying it is turned a quarter (which the container does not say).
heif::File heifPhotoWithExif(const ImageMetadata& metadata) {
    heif::File file = heifPhoto(false);
    heif::Item exif;
    exif.id = 100;
    exif.type = "Exif";
    exif.data = {0, 0, 0, 6}; // the offset past "Exif\0\0"
    const Bytes block = codec::makeExif(metadata);
    exif.data.insert(exif.data.end(), block.begin(), block.end());
    file.items.push_back(exif);
    file.references.push_back({"cdsc", 100, {file.primary}});
    return file;
}

std::string probeOf(const std::filesystem::path& path) {
    auto probe = ImageDecoder::probeFile(path);
    if (!probe)
        return probe.error().code + ": " + probe.error().message;
    const char* type = probe->type == ImageDecoder::Type::Heic   ? "HEIC"
                       : probe->type == ImageDecoder::Type::Avif ? "AVIF"
                       : probe->type == ImageDecoder::Type::Jpeg ? "JPEG"
                                                                 : "other";
    return std::string(type) + " " + std::to_string(int(probe->pixelSize.width)) + "x" +
           std::to_string(int(probe->pixelSize.height));
}

} // namespace

// What the container says, read by our own reader: the size as its boxes turn it, and the refusals of what
// a decode refuses from the container; a file is listed exactly when it decodes, full size and as a
// thumbnail.
TEST(ImageProbe, HeifGivesItsTurnedSizeAndIsListedExactlyWhenItDecodes) {
    ASSERT_FALSE(heifPhoto(false).items.empty()) << "heif-enc (Debian's libheif-examples) is needed";
    struct Row {
        const char* name;
        std::function<Bytes()> build;
        // "HEIC 60x40", or a part of the refusal.
        const char* expected;
    };
    const Row rows[] = {
        {"HEIC", [] { return heif::written(heifPhoto(false)); }, "HEIC 60x40"},
        {"AVIF", [] { return heif::written(heifPhoto(true)); }, "AVIF 60x40"},
        {"turned a quarter", [] { return heif::written(heifPhotoWith({heif::irot(1)})); }, "HEIC 40x60"},
        {"turned three quarters and mirrored",
         [] {
             return heif::written(heifPhotoWith({heif::irot(3), heif::imir(1)}));
         },
         "HEIC 40x60"},
        {"with a clean aperture", [] { return heif::written(heifPhotoWith({heif::clap(50, 30)})); },
         "HEIC 50x30"},
        {"cropped, then turned",
         [] {
             return heif::written(heifPhotoWith({heif::clap(50, 30), heif::irot(1)}));
         },
         "HEIC 30x50"},
        {"a clean aperture past its picture",
         [] { return heif::written(heifPhotoWith({heif::clap(50, 30, 10, 0)})); }, "clean aperture outside"},
        {"an EXIF orientation of 6 inside",
         [] {
             ImageMetadata metadata;
             metadata.exifOrientation = 6;
             return heif::written(heifPhotoWithExif(metadata));
         },
         "HEIC 60x40"},
        {"a grid of 2 x 2 tiles", [] { return heif::written(heif::grid(heifTile(), 2, 2, 100, 120)); },
         "HEIC 100x120"},
        {"cut in its data",
         [] {
             return heif::cut(heif::written(heifPhoto(false)), heif::written(heifPhoto(false)).size() - 10);
         },
         "truncated"},
        {"cut in its meta box", [] { return heif::cut(heif::written(heifPhoto(false)), 200); }, "truncated"},
        {"a grid of 60000 x 60000 over 2 x 2 tiles",
         [] { return heif::written(heif::grid(heifTile(), 2, 2, 60000, 60000)); }, "do not cover it"},
        {"a grid of 8000 x 8000 over 2 x 2 tiles coded 64 x 64, declared 4000 x 4000",
         [] { return heif::written(heif::grid(heifTile(), 2, 2, 8000, 8000, 4000, 4000)); },
         "whose coding gives 64 × 64"},
        {"a grid of 8192 x 8192 over 4 x 4 tiles of 2048 x 2048",
         [] { return heif::written(heif::grid(heifTile2048(), 4, 4, 8192, 8192)); }, "too-large"},
        {"a grid of 8000 x 6000 over 4 x 3 tiles of 2048 x 2048",
         [] { return heif::written(heif::grid(heifTile2048(), 3, 4, 8000, 6000)); }, "HEIC 8000x6000"},
        {"a grid of 10000 tiles", [] { return heif::written(heif::grid(heifTile(), 100, 100, 6400, 6400)); },
         "10001 items"},
        {"a grid naming 3 of its 4 tiles",
         [] {
             heif::File file = heif::grid(heifTile(), 2, 2, 100, 100);
             file.references.front().to.pop_back();
             return heif::written(file);
         },
         "names 3"},
        {"a grid naming itself as a tile",
         [] {
             heif::File file = heif::grid(heifTile(), 2, 2, 100, 100);
             file.references.front().to.back() = 1;
             return heif::written(file);
         },
         "names itself"},
        {"a picture naming itself as its own thumbnail",
         [] {
             heif::File file = heifPhoto(false);
             file.references.push_back({"thmb", file.primary, {file.primary}});
             return heif::written(file);
         },
         "its own thumbnail"},
        {"a picture without its decoder's configuration",
         [] {
             heif::File file = heifTile();
             auto& properties = file.item(file.primary).properties;
             std::erase_if(properties,
                           [](const Bytes& box) { return std::memcmp(box.data() + 4, "hvcC", 4) == 0; });
             return heif::written(file);
         },
         "configuration"},
        {"a picture of an unknown coding",
         [] {
             heif::File file = heifPhoto(false);
             file.item(file.primary).type = "xyz1";
             return heif::written(file);
         },
         "'xyz1'"},
        {"a .heic that is a JPEG", [] { return *ImageEncoder::jpeg(*pattern(30, 20), 0.8); }, "JPEG 30x20"},
        {"a video's file type",
         [] {
             Bytes video = heif::written(heifPhoto(false));
             std::memcpy(video.data() + 8, "isom", 4);
             std::memcpy(video.data() + 16, "isomavc1mp41", 12);
             return video;
         },
         "unknown-format"},
    };
    const testkit::TemporaryFolder folder;
    const auto path = folder / "photo.heic";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Bytes data = row.build();
        std::ofstream(path, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
        const std::string probe = probeOf(path);
        EXPECT_NE(probe.find(row.expected), std::string::npos) << probe;
        const bool listed = probe.find(':') == std::string::npos;
        for (const bool thumbnail : {false, true}) {
            SCOPED_TRACE(thumbnail ? "thumbnail" : "full size");
            ImageDecoder::Options options;
            if (thumbnail)
                options.targetPixelSize = Size{16, 16};
            auto decoded = ImageDecoder::decodeFile(path, options);
            EXPECT_EQ(bool(decoded), listed) << (decoded ? "decoded" : decoded.error().message);
        }
    }
}

TEST(ImageProbe, HeifMetadataIsItsExifItemsWithoutItsOrientation) {
    ImageMetadata metadata;
    metadata.exifOrientation = 6;
    metadata.dateTimeOriginal = core::Date(1'600'000'000);
    const Bytes file = heif::written(heifPhotoWithExif(metadata));
    const testkit::TemporaryFolder folder;
    auto probe = ImageDecoder::probeFile(folder.write("photo.heic", text(file)));
    ASSERT_TRUE(probe) << probe.error().message;
    EXPECT_EQ(probe->metadata.dateTimeOriginal, core::Date(1'600'000'000));
    EXPECT_FALSE(probe->metadata.exifOrientation);
    auto read = ImageDecoder::readMetadata(file);
    ASSERT_TRUE(read);
    EXPECT_EQ(*read, probe->metadata);
}
