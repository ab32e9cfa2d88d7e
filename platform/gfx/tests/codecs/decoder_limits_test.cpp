// Hostile files: each is refused quickly, having cost little memory; the limits leave real pictures
// whole.
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include "Codecs.h"
#include "JpegStructure.h"
#include "support/HostilePictures.h"
#include "support/JpegTails.h"
#include "support/TextChunkPng.h"

#include <testkit/TemporaryFolder.h>

#include <core/Logger.h>

#include <cstdio>
#include <jpeglib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <utility>

// The largest single allocation through operator new since the last reset, to see what a decode
// set aside for pixels (the decoders keep their pixels in vectors).
namespace {
std::atomic<std::size_t> g_largestAllocation{0};
}

void* operator new(std::size_t size) {
    std::size_t seen = g_largestAllocation.load();
    while (size > seen && !g_largestAllocation.compare_exchange_weak(seen, size)) {
    }
    if (void* pointer = std::malloc(size ? size : 1))
        return pointer;
    throw std::bad_alloc();
}
// GCC cannot see that the replaced operator new above is what allocated these.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif
void operator delete(void* pointer) noexcept {
    std::free(pointer);
}
void operator delete(void* pointer, std::size_t) noexcept {
    std::free(pointer);
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

using namespace gfx;
using Bytes = std::vector<std::uint8_t>;
using namespace gfx::pngfixtures;

namespace {

Bytes fixture(const std::string& name) {
    std::ifstream file(std::filesystem::path(GFX_TEST_FIXTURES) / name, std::ios::binary);
    EXPECT_TRUE(file) << name;
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(PngLimits, AChunkClaimingMoreThanTheFileHoldsIsRefusedBeforeAllocating) {
    // A 1×1 image, then a tEXt chunk declaring 0x7fffffff bytes but carrying 16.
    const Bytes png = fixture("text-chunk-claims-2gib.png");
    ASSERT_EQ(png.size(), 57u);
    std::size_t allocated = ~std::size_t(0);
    EXPECT_FALSE(codec::decodePng(png, ImageDecoder::Options{}, nullptr, &allocated));
    EXPECT_LT(allocated, 1u << 20);
    EXPECT_FALSE(ImageDecoder::decode(png));
    EXPECT_FALSE(ImageDecoder::readMetadata(png));
}

TEST(PngLimits, AncillaryChunksAreCappedAtEightMegabytes) {
    // A text chunk over the cap is skipped without being allocated; the picture still decodes.
    struct Case {
        std::size_t commentBytes;
        bool kept;
    };
    for (const auto& c : {Case{7u << 20, true}, Case{9u << 20, false}}) {
        SCOPED_TRACE(c.commentBytes);
        ImageMetadata metadata;
        metadata.userComment = std::string(c.commentBytes, 'x');
        auto image = Image::fromBuffer(Image::Format::RGBA8, 2, 2, Bytes(16, 200), false);
        auto png = ImageEncoder::png(*image, metadata);
        ASSERT_TRUE(png);
        std::size_t allocated = 0;
        ImageMetadata read;
        auto decoded = codec::decodePng(*png, ImageDecoder::Options{}, &read, &allocated);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->pixelWidth(), 2);
        if (c.kept) {
            EXPECT_EQ(read.userComment, metadata.userComment);
        } else {
            EXPECT_FALSE(read.userComment);
            EXPECT_LT(allocated, 1u << 20);
        }
    }
}

TEST(PngLimits, CompressedTextChunksAreRead) {
    const std::string accented = "d\xC3\xA9j\xC3\xA0 vu";
    Bytes chunks;
    auto add = [&](const char* type, const Bytes& body) {
        const Bytes chunk = pngChunk(type, body);
        chunks.insert(chunks.end(), chunk.begin(), chunk.end());
    };
    Bytes ztxt = bytesOf(std::string("Software\0\0", 10));
    const Bytes packed = deflated(std::string(300, 'x'));
    ztxt.insert(ztxt.end(), packed.begin(), packed.end());
    add("zTXt", ztxt);
    // Compressed iTXt: keyword, flag 1, method 0, language, translated keyword, then deflated text.
    Bytes itxt = bytesOf(std::string("Comment\0\1\0en\0Kommentar\0", 23));
    const Bytes packedAccented = deflated(accented);
    itxt.insert(itxt.end(), packedAccented.begin(), packedAccented.end());
    add("iTXt", itxt);
    add("iTXt", bytesOf(std::string("Description\0\0\0\0\0plain", 21)));
    add("tEXt", bytesOf(std::string("Title\0T", 7)));
    // Broken ones are skipped: a stream cut short, an unknown method, an empty keyword.
    Bytes cut = bytesOf(std::string("Cut\0\0", 5));
    cut.insert(cut.end(), packed.begin(), packed.begin() + 4);
    add("zTXt", cut);
    Bytes method = bytesOf(std::string("Method\0\1", 8));
    method.insert(method.end(), packed.begin(), packed.end());
    add("zTXt", method);
    add("zTXt", bytesOf(std::string("\0\0", 2)));

    const Bytes png = pngWith(chunks);
    auto metadata = ImageDecoder::readMetadata(png);
    ASSERT_TRUE(metadata);
    EXPECT_EQ(metadata.value().software, std::string(300, 'x'));
    EXPECT_EQ(metadata.value().userComment, accented);
    EXPECT_EQ(metadata.value().description, "plain");
    const std::vector<std::pair<std::string, std::string>> expected{
        {"Software", std::string(300, 'x')}, {"Comment", accented}, {"Description", "plain"}, {"Title", "T"}};
    EXPECT_EQ(metadata.value().text, expected);
    ImageMetadata decodedMetadata;
    ASSERT_TRUE(codec::decodePng(png, ImageDecoder::Options{}, &decodedMetadata));
    EXPECT_EQ(decodedMetadata.text, expected);
}

TEST(PngLimits, CompressedTextEndsAtItsFirstNulYetCountsWhole) {
    // What follows a NUL is dropped from the text, but it is still inflated: a stream that goes on past
    // the per-chunk cap is skipped, and every byte counts against the file's budget.
    struct Case {
        const char* name;
        std::string text;
        std::optional<std::string> kept;
        std::size_t inflated;
    };
    const Case cases[] = {
        {"short tail", std::string("abc\0def", 7), "abc", 7},
        {"long tail within the cap", "abc" + std::string(7u << 20, '\0'), "abc", 3 + (7u << 20)},
        {"tail past the cap", "abc" + std::string(9u << 20, '\0'), std::nullopt, 0},
        {"no NUL", std::string(1000, 'y'), std::string(1000, 'y'), 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes body = bytesOf(std::string("Comment\0\0", 9));
        const Bytes packed = deflated(c.text);
        body.insert(body.end(), packed.begin(), packed.end());
        const Bytes png = pngWith(pngChunk("zTXt", body));
        std::size_t inflated = 0;
        auto metadata = codec::readPngMetadata(png, &inflated);
        ASSERT_TRUE(metadata);
        if (c.kept) {
            ASSERT_EQ(metadata->text.size(), 1u);
            EXPECT_EQ(metadata->text[0].second, *c.kept);
            EXPECT_EQ(inflated, c.inflated);
        } else {
            EXPECT_TRUE(metadata->text.empty());
            EXPECT_GT(inflated, 7u << 20); // inflated up to the cap before being refused
        }
    }
}

TEST(PngLimits, CompressedTextInflatesWithinOneBudgetPerFile) {
    // 250 zTXt chunks each inflating to just under the per-chunk cap: every length is honest, but
    // together they would inflate to 2 GB (seconds of CPU per decode). What a decode costs is bounded by
    // the budget; its CPU time is BM_CompressedTextBomb in bench/decoder_bench.cpp.
    const Bytes png = pngWith(ztxtBomb());
    ASSERT_LT(png.size(), 3u << 20);

    auto decoded = ImageDecoder::decode(png);
    ASSERT_TRUE(decoded);
    auto pixels = decoded.value()->converted(Image::Format::RGBA8);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(Bytes(pixels->pixels().begin(), pixels->pixels().begin() + 3), (Bytes{10, 20, 30}));
    ImageDecoder::Options thumbnail;
    thumbnail.targetPixelSize = Size{1, 1};
    EXPECT_TRUE(ImageDecoder::decode(png, thumbnail));

    std::size_t inflated = 0;
    auto metadata = codec::readPngMetadata(png, &inflated);
    ASSERT_TRUE(metadata);
    EXPECT_LE(inflated, 16u << 20);
    // The budget holds the first two texts whole; the rest are skipped.
    EXPECT_EQ(metadata->text.size(), 2u);
    ImageMetadata withPixels;
    ASSERT_TRUE(codec::decodePng(png, ImageDecoder::Options{}, &withPixels));
    EXPECT_EQ(withPixels.text.size(), 2u);
}

TEST(SvgLimits, NaturalSizesOutsideASaneRangeAreRefused) {
    ImageDecoder::Options svg;
    svg.allowSvg = true;
    // Refused for the size, where SVG is read.
    auto refusedForSize = [&](const Bytes& data) {
        auto decoded = ImageDecoder::decode(data, svg);
        return !decoded && decoded.error().code != "unknown-format";
    };
    EXPECT_TRUE(refusedForSize(fixture("width-1e20.svg")));
    for (const char* size :
         {R"(width="1" height="1e20")", R"(width="-5" height="10")", R"(width="0" height="10")",
          R"(viewBox="0 0 1e300 1")", R"(width="20000" height="20000")"}) {
        SCOPED_TRACE(size);
        const std::string text = std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" ") + size + "/>";
        EXPECT_TRUE(refusedForSize(Bytes(text.begin(), text.end())));
    }
    const std::string small = R"(<svg xmlns="http://www.w3.org/2000/svg" width="3" height="2"/>)";
    const Bytes data(small.begin(), small.end());
    EXPECT_TRUE(ImageDecoder::decode(data, svg));
    EXPECT_FALSE(ImageDecoder::renderSvg(data, {1e20, 1}, {}));
    EXPECT_FALSE(ImageDecoder::renderSvg(data, {std::nan(""), 1}, {}));
    ImageDecoder::Options hugeScale;
    hugeScale.scale = 1e300;
    EXPECT_FALSE(ImageDecoder::renderSvg(data, {3, 2}, hugeScale));
}

TEST(DecoderBudgets, HeadersNamingAHugeCanvasCostNothingWithoutTheDataToFillIt) {
    struct Case {
        const char* file;
        std::size_t size;
    };
    for (const auto& c :
         {Case{"lzw-data-missing-7999x7999.gif", 35}, Case{"vp8l-chunk-beyond-file-7999x7999.webp", 33}}) {
        SCOPED_TRACE(c.file);
        const Bytes data = fixture(c.file);
        ASSERT_EQ(data.size(), c.size);
        g_largestAllocation = 0;
        EXPECT_FALSE(ImageDecoder::decode(data));
        EXPECT_FALSE(ImageDecoder::decodeGifFrames(data, {}));
        EXPECT_LT(g_largestAllocation.load(), std::size_t(1) << 20);
    }
}

} // namespace

namespace {

using namespace gfx::hostile;

std::string answerOf(const ImageDecoder::Result& result) {
    if (!result)
        return result.error().code;
    return std::to_string((*result)->pixelWidth()) + "x" + std::to_string((*result)->pixelHeight());
}

// Straight RGBA of one pixel.
std::array<int, 4> rgbaAt(const Image& image, int x, int y) {
    auto rgba = image.converted(Image::Format::RGBA8);
    const std::uint8_t* p = rgba->row(y) + std::size_t(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

TEST(JpegLimits, ScansAreHeldToABudgetOfWork) {
    // A scan costs, for each block, 40 and one for each coefficient of its band, and 131,072 for starting;
    // the pixels 256 a block of the picture; together at most 1200 × 2^20. These grey pictures' scans cover
    // all their blocks (64 at 64 × 64, 15,625 at 1000 × 1000): the DC scan, then AC scans of coefficients
    // 1 to 63.
    constexpr std::uint64_t kBudget = std::uint64_t(1200) << 20;
    struct Case {
        int side;
        std::uint64_t blocks;
    };
    for (const Case& c : {Case{64, 64}, Case{1000, 15625}}) {
        const std::uint64_t first = c.blocks * 41 + 131072;
        const std::uint64_t each = c.blocks * 103 + 131072;
        const int most = 1 + int((kBudget - c.blocks * 256 - first) / each);
        for (const int scans : {most, most + 1}) {
            SCOPED_TRACE(std::to_string(c.side) + ", " + std::to_string(scans) + " scans");
            ImageDecoder::Report report;
            ImageDecoder::Options options;
            options.report = &report;
            const auto decoded =
                ImageDecoder::decode(jpegWithoutData(c.side, c.side, 1, true, scans, true), options);
            const std::string side = std::to_string(c.side);
            EXPECT_EQ(answerOf(decoded), scans == most ? side + "x" + side : "too-large");
            EXPECT_EQ(report.refusedScan, scans == most ? 0 : scans);
            if (!decoded) {
                EXPECT_NE(decoded.error().message.find("scan " + std::to_string(scans) + " "),
                          std::string::npos)
                    << decoded.error().message;
            }
        }
    }
}

TEST(JpegLimits, AProgressivePhotoOfThirtyThreeScansDecodesAsItsBaselineTwin) {
    // The same coefficients, sent in 33 scans (more passes over its blocks than libjpeg's own progression
    // takes) or in one.
    const Bytes progressive = greyPhotoJpeg(4000, 4000, 33);
    int scans = 0;
    codec::JpegStructure walk;
    for (auto step = walk.next(progressive, 0); step == codec::JpegStructure::Step::Marker;
         step = walk.next(progressive, 0))
        scans += walk.marker().code == codec::JpegStructure::kStartOfScan ? 1 : 0;
    ASSERT_EQ(scans, 33);
    ImageDecoder::Options options;
    options.requireComplete = true;
    const auto decoded = ImageDecoder::decode(progressive, options);
    ASSERT_EQ(answerOf(decoded), "4000x4000");
    const auto baseline = ImageDecoder::decode(greyPhotoJpeg(4000, 4000, 1), options);
    ASSERT_EQ(answerOf(baseline), "4000x4000");
    EXPECT_TRUE(std::ranges::equal((*decoded)->pixels(), (*baseline)->pixels()));
}

TEST(JpegLimits, TheTooLargeMessageGivesTheLimitApplied) {
    // Decoded at a scale, a single-scan file is read a band at a time and held to 4 times the limit.
    struct Case {
        const char* name;
        int width;
        bool scaled;
        const char* limit;
    };
    const Case cases[] = {
        {"whole", 101, false, "beyond the limit of 10000 pixels"},
        {"scaled", 201, true, "beyond the limit of 40000 pixels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageDecoder::Options options;
        options.maxPixelCount = 10000;
        if (c.scaled)
            options.targetPixelSize = Size{25, 25};
        const auto decoded = ImageDecoder::decode(jpegWithoutData(c.width, 200, 1, false, 1, true), options);
        ASSERT_EQ(answerOf(decoded), "too-large");
        EXPECT_NE(decoded.error().message.find(c.limit), std::string::npos) << decoded.error().message;
    }
}

// `picture` (RGBA) as a progressive 4:2:0 JPEG in libjpeg's own progression (ten scans).
Bytes progressiveJpeg(const Image& picture) {
    auto rgba = picture.converted(Image::Format::RGBA8);
    return libjpegEncode(rgba->row(0), rgba->pixelWidth(), rgba->pixelHeight(), 4, JCS_EXT_RGBA,
                         std::size_t(rgba->bytesPerRow()), {}, true);
}

TEST(JpegLimits, ProgressivePhotosDecodeWholeAndAtATarget) {
    // A smooth picture, so that the decode can be compared with what was encoded.
    Bytes pixels(std::size_t(640) * 480 * 4);
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) {
            std::uint8_t* p = pixels.data() + (std::size_t(y) * 640 + x) * 4;
            p[0] = std::uint8_t(x * 255 / 639);
            p[1] = std::uint8_t(y * 255 / 479);
            p[2] = 128;
            p[3] = 255;
        }
    auto picture = Image::fromBuffer(Image::Format::RGBA8, 640, 480, std::move(pixels), true);
    const Bytes jpeg = progressiveJpeg(*picture);
    ImageDecoder::Report report;
    ImageDecoder::Options options;
    options.report = &report;
    options.requireComplete = true;
    auto whole = ImageDecoder::decode(jpeg, options);
    ASSERT_EQ(answerOf(whole), "640x480");
    EXPECT_FALSE(report.truncated);
    EXPECT_EQ(report.refusedScan, 0);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{320, 240}, std::pair{639, 479}}) {
        const auto expected = rgbaAt(*picture, x, y);
        const auto decoded = rgbaAt(**whole, x, y);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(decoded[std::size_t(c)], expected[std::size_t(c)], 6) << x << "," << y;
    }
    options.targetPixelSize = Size{160, 160};
    EXPECT_EQ(answerOf(ImageDecoder::decode(jpeg, options)), "160x120");
}

TEST(JpegLimits, MultiScanFilesAreHeldToTheLimitAtTheirStoredSize) {
    // A scaled decode reads a single-scan file a band at a time, but keeps every coefficient of a
    // multi-scan one.
    ImageDecoder::Options options;
    options.maxPixelCount = 9999;
    options.targetPixelSize = Size{25, 25};
    EXPECT_EQ(answerOf(ImageDecoder::decode(jpegWithoutData(100, 100, 1, false, 1, true), options)), "25x25");
    EXPECT_EQ(answerOf(ImageDecoder::decode(jpegWithoutData(100, 100, 1, true, 2, true), options)),
              "too-large");
    options.maxPixelCount = 10000;
    EXPECT_EQ(answerOf(ImageDecoder::decode(jpegWithoutData(100, 100, 1, true, 2, true), options)), "25x25");
}

TEST(JpegLimits, DataEndingEarlyIsNotedAndRefusedWhenTheWholePictureIsRequired) {
    const Bytes whole = *ImageEncoder::jpeg(*noisePicture(64, 64), 0.9);
    struct Case {
        const char* name;
        Bytes data;
        bool truncated;
    };
    // Scan data that stops at a marker is missing too; stray bytes before a marker are not.
    Bytes stoppingAtItsEnd = cut(whole, whole.size() / 2);
    append(stoppingAtItsEnd, {0xff, 0xd9});
    Bytes withStrayBytes = whole;
    withStrayBytes.insert(withStrayBytes.end() - 2, 16, 0x5a);
    const Case cases[] = {
        {"whole", whole, false},
        {"without its end marker", cut(whole, whole.size() - 2), true},
        {"cut in half", cut(whole, whole.size() / 2), true},
        {"cut in half, then its end marker", stoppingAtItsEnd, true},
        {"with stray bytes before its end marker", withStrayBytes, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageDecoder::Report report;
        ImageDecoder::Options options;
        options.report = &report;
        EXPECT_EQ(answerOf(ImageDecoder::decode(c.data, options)), "64x64");
        EXPECT_EQ(report.truncated, c.truncated);
        options.requireComplete = true;
        EXPECT_EQ(answerOf(ImageDecoder::decode(c.data, options)), c.truncated ? "truncated" : "64x64");
    }
}

// libjpeg's own rows of a JPEG (BGRA, or grey for a grey file), and why it failed after them, if it did.
struct LibjpegRows {
    jpeg_decompress_struct info{};
    jpeg_error_mgr errors{};
    std::jmp_buf jump{};
    bool rowsRead{false};
    Bytes pixels;
    std::size_t rowBytes{0};
    std::string failureAfterRows;
};

// Only heap state is touched after setjmp.
bool readLibjpegRows(LibjpegRows* r, const Bytes& jpeg) {
    r->info.err = jpeg_std_error(&r->errors);
    r->errors.error_exit = [](j_common_ptr info) {
        std::longjmp(static_cast<LibjpegRows*>(info->client_data)->jump, 1);
    };
    r->errors.emit_message = [](j_common_ptr, int) {};
    if (setjmp(r->jump)) {
        if (r->rowsRead) {
            char message[JMSG_LENGTH_MAX];
            r->errors.format_message(reinterpret_cast<j_common_ptr>(&r->info), message);
            r->failureAfterRows = message;
        }
        jpeg_destroy_decompress(&r->info);
        return r->rowsRead;
    }
    jpeg_create_decompress(&r->info);
    r->info.client_data = r;
    jpeg_mem_src(&r->info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&r->info, TRUE);
    r->info.out_color_space = r->info.num_components == 1 ? JCS_GRAYSCALE : JCS_EXT_BGRA;
    jpeg_start_decompress(&r->info);
    r->rowBytes = std::size_t(r->info.output_width) * std::size_t(r->info.output_components);
    r->pixels.resize(r->rowBytes * r->info.output_height);
    while (r->info.output_scanline < r->info.output_height) {
        JSAMPROW row = r->pixels.data() + r->rowBytes * r->info.output_scanline;
        jpeg_read_scanlines(&r->info, &row, 1);
    }
    r->rowsRead = true;
    jpeg_finish_decompress(&r->info);
    jpeg_destroy_decompress(&r->info);
    return true;
}

std::string textOf(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(JpegLimits, AFailureAfterTheLastRowKeepsThePicture) {
    const Bytes colour = *ImageEncoder::jpeg(*noisePicture(61, 45), 0.9);
    const Bytes grey = *ImageEncoder::jpeg(*noisePicture(40, 27)->converted(Image::Format::Gray8), 0.9);
    struct Case {
        const char* name;
        Bytes data;
    };
    const Case cases[] = {
        {"colour, its scan repeated before its end marker", withItsScanRepeated(colour)},
        {"colour, a reserved marker after its scan data", withAReservedMarker(colour)},
        {"grey, its scan repeated before its end marker", withItsScanRepeated(grey)},
        {"grey, a reserved marker after its scan data", withAReservedMarker(grey)},
    };
    const testkit::TemporaryFolder folder;
    const auto log = folder / "log";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto reference = std::make_unique<LibjpegRows>();
        ASSERT_TRUE(readLibjpegRows(reference.get(), c.data));
        // libjpeg does fail, after its last row.
        ASSERT_FALSE(reference->failureAfterRows.empty());
        ImageDecoder::Report report;
        ImageDecoder::Options options;
        options.report = &report;
        ASSERT_TRUE(core::Logger::setLogFile(log));
        const auto decoded = ImageDecoder::decode(c.data, options);
        core::Logger::closeLogFile();
        ASSERT_TRUE(decoded) << decoded.error().message;
        const Image& image = **decoded;
        ASSERT_EQ(std::size_t(image.bytesPerRow()), reference->rowBytes);
        ASSERT_EQ(std::size_t(image.pixelHeight()), reference->pixels.size() / reference->rowBytes);
        for (int y = 0; y < image.pixelHeight(); ++y) {
            ASSERT_TRUE(std::equal(image.row(y), image.row(y) + image.bytesPerRow(),
                                   reference->pixels.begin() + std::ptrdiff_t(reference->rowBytes * y)))
                << "row " << y;
        }
        // Marked as a picture the decoder could not finish, and why in the log.
        EXPECT_TRUE(report.truncated);
        EXPECT_NE(textOf(log).find(reference->failureAfterRows), std::string::npos) << textOf(log);
        std::filesystem::remove(log);
        // The rows are whole: a caller that requires the whole picture gets it too, as a thumbnail does.
        options.requireComplete = true;
        const std::string size =
            std::to_string(image.pixelWidth()) + "x" + std::to_string(image.pixelHeight());
        EXPECT_EQ(answerOf(ImageDecoder::decode(c.data, options)), size);
        options.requireComplete = false;
        options.targetPixelSize = Size{512, 512};
        EXPECT_EQ(answerOf(ImageDecoder::decode(c.data, options)), size);
    }
    // Without the fault, nothing is marked.
    for (const Bytes& whole : {colour, grey}) {
        ImageDecoder::Report report;
        ImageDecoder::Options options;
        options.report = &report;
        ASSERT_TRUE(ImageDecoder::decode(whole, options));
        EXPECT_FALSE(report.truncated);
    }
}

TEST(PngLimits, APictureIsAllocatedOnlyWhenItsImageDataCanFillIt) {
    // 4000 × 4000 black rows deflate at better than 1000:1, close to deflate's limit, and still decode;
    // three quarters of them cannot fill the picture, which is refused before it is allocated.
    const std::size_t rowsBytes = std::size_t(4000) * 4001;
    const Bytes whole = greyPng(4000, 4000, rowsBytes);
    ASSERT_LT(whole.size() * 1000, rowsBytes);
    EXPECT_EQ(answerOf(ImageDecoder::decode(whole)), "4000x4000");
    const Bytes short3of4 = greyPng(4000, 4000, rowsBytes * 3 / 4);
    g_largestAllocation = 0;
    EXPECT_EQ(answerOf(ImageDecoder::decode(short3of4)), "undecodable");
    EXPECT_LT(g_largestAllocation.load(), std::size_t(1) << 20);
    ImageDecoder::Options complete;
    complete.requireComplete = true;
    EXPECT_EQ(answerOf(ImageDecoder::decode(short3of4, complete)), "truncated");
}

TEST(GifLimits, TheScreenIsCutToWhatTheFramesPaint) {
    // A 100 × 100 screen whose frames cover (5, 5)–(22, 32).
    const Bytes data = gif(100, 100, {{5, 5, 3, 2}, {20, 30, 2, 2}});
    auto frames = ImageDecoder::decodeGifFrames(data, {});
    ASSERT_TRUE(frames);
    ASSERT_EQ(frames->size(), 2u);
    const GifColorType colour = gifColour(7);
    const std::array<int, 4> painted{colour.Red, colour.Green, colour.Blue, 255};
    const std::array<int, 4> clear{0, 0, 0, 0};
    const Image& first = *(*frames)[0].image;
    const Image& second = *(*frames)[1].image;
    EXPECT_EQ(first.pixelWidth(), 17);
    EXPECT_EQ(first.pixelHeight(), 27);
    EXPECT_EQ(rgbaAt(first, 0, 0), painted);
    EXPECT_EQ(rgbaAt(first, 2, 1), painted);
    EXPECT_EQ(rgbaAt(first, 16, 26), clear);
    EXPECT_EQ(rgbaAt(second, 0, 0), painted);
    EXPECT_EQ(rgbaAt(second, 16, 26), painted);
    // The first picture alone is the first frame's own rectangle: the screen is clear around it.
    auto still = ImageDecoder::decode(data);
    ASSERT_EQ(answerOf(still), "3x2");
    EXPECT_EQ(rgbaAt(**still, 0, 0), painted);
    EXPECT_EQ(rgbaAt(**still, 2, 1), painted);
}

TEST(GifLimits, AScreenTheirDataCannotFillIsRefusedBeforeItIsAllocated) {
    // Two one-pixel frames at opposite corners of a 7999 × 7999 screen paint all of it, in under a
    // kilobyte (most of it the colour table). The first picture alone is the first frame's pixel.
    const Bytes data = gif(7999, 7999, {{0, 0, 1, 1}, {7998, 7998, 1, 1}});
    ASSERT_LT(data.size(), 1024u);
    g_largestAllocation = 0;
    EXPECT_EQ(answerOf(ImageDecoder::decode(data)), "1x1");
    EXPECT_FALSE(ImageDecoder::decodeGifFrames(data, {}));
    EXPECT_LT(g_largestAllocation.load(), std::size_t(1) << 20);
}

TEST(GifLimits, AFirstFrameShrunkAsItsRowsArriveMatchesOneShrunkWhole) {
    // Plain rows are shrunk as they arrive; interlaced ones are decoded whole first. The 300 × 200 first
    // frame covers its screen, or lies inside a larger one with a later frame elsewhere.
    struct Layout {
        const char* name;
        int left, top;
    };
    for (const Layout& layout :
         {Layout{"covering its screen", 0, 0}, Layout{"inside a larger screen", 100, 50}}) {
        SCOPED_TRACE(layout.name);
        const bool inside = layout.left > 0;
        const int screenWidth = inside ? 500 : 300;
        const int screenHeight = inside ? 400 : 200;
        const GifFrame later{0, 0, 8, 8};
        const GifFrame plainFrame{layout.left, layout.top, 300, 200, true};
        const GifFrame interlacedFrame{layout.left, layout.top, 300, 200, true, true};
        const Bytes plain = inside ? gif(screenWidth, screenHeight, {plainFrame, later})
                                   : gif(screenWidth, screenHeight, {plainFrame});
        const Bytes interlaced = inside ? gif(screenWidth, screenHeight, {interlacedFrame, later})
                                        : gif(screenWidth, screenHeight, {interlacedFrame});
        auto whole = ImageDecoder::decode(plain);
        ASSERT_EQ(answerOf(whole), "300x200");
        ImageDecoder::Options options;
        options.targetPixelSize = Size{100, 100};
        ImageDecoder::Report report;
        options.report = &report;
        auto streamed = ImageDecoder::decode(plain, options);
        ASSERT_EQ(answerOf(streamed), "100x67");
        EXPECT_EQ(report.peakPixelCount, 100u * 67u);
        auto fromInterlaced = ImageDecoder::decode(interlaced, options);
        ASSERT_EQ(answerOf(fromInterlaced), "100x67");
        auto reference = codec::shrink(**whole, 100, 67);
        ASSERT_TRUE(reference);
        const auto bytes = [](const ImageDecoder::Result& r) {
            return Bytes((*r)->pixels().begin(), (*r)->pixels().end());
        };
        EXPECT_EQ(bytes(streamed), Bytes(reference->pixels().begin(), reference->pixels().end()));
        EXPECT_EQ(bytes(fromInterlaced), bytes(streamed));
    }
}

TEST(WebpLimits, AnAnimationsFirstPictureIsItsFirstFramesRectangle) {
    // The canvas around the first frame is transparent in the first picture, and later frames are not
    // part of it.
    struct Case {
        const char* name;
        Bytes data;
        const char* answer;
        const char* thumbnail; // fitting a 5 × 5 box
        std::array<int, 4> colour;
    };
    const Case cases[] = {
        {"inside the canvas, a later frame beside it",
         animatedWebp(50, 40, {{4, 6, 10, 10, 250, 0, 0, 255}, {30, 20, 6, 6, 0, 0, 250, 255}}),
         "10x10",
         "5x5",
         {250, 0, 0, 255}},
        {"covering the canvas, a later frame over it",
         animatedWebp(50, 40, {{0, 0, 50, 40, 0, 250, 0, 255}, {30, 20, 6, 6, 0, 0, 250, 255}}),
         "50x40",
         "5x4",
         {0, 250, 0, 255}},
        {"translucent, in the canvas's far corner",
         animatedWebp(50, 40, {{40, 32, 10, 8, 200, 100, 50, 128}}),
         "10x8",
         "5x4",
         {200, 100, 50, 128}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto decoded = ImageDecoder::decode(c.data);
        ASSERT_EQ(answerOf(decoded), c.answer);
        const Image& picture = **decoded;
        for (auto [x, y] : {std::pair{0, 0}, std::pair{picture.pixelWidth() - 1, picture.pixelHeight() - 1}})
            EXPECT_EQ(rgbaAt(picture, x, y), c.colour) << x << "," << y;
        ImageDecoder::Options thumbnail;
        thumbnail.targetPixelSize = Size{5, 5};
        EXPECT_EQ(answerOf(ImageDecoder::decode(c.data, thumbnail)), c.thumbnail);
    }
}

TEST(DecoderBudgets, FramesAtOppositeCornersOfAHugeCanvasMakeNoCanvas) {
    // Two one-pixel frames at opposite corners of a 7999 × 7999 canvas: the first picture is the first
    // frame's pixel, decoded whole or as a thumbnail, whatever image data the frames carry besides (the GIFs:
    // 23.5 KB after the last frame's end code, enough to fill the screen at LZW's best).
    const GifColorType gifPixel = gifColour(7);
    const std::size_t unusedBytes = 23 * 1024 + 512;
    struct File {
        const char* name;
        Bytes data;
        std::array<int, 4> firstPixel;
    };
    const File files[] = {
        {"animated WebP",
         animatedWebp(7999, 7999, {{0, 0, 1, 1, 200, 100, 50, 255}, {7998, 7998, 1, 1, 50, 100, 200, 255}}),
         {200, 100, 50, 255}},
        {"GIF",
         withUnusedImageData(gif(7999, 7999, {{0, 0, 1, 1}, {7998, 7998, 1, 1}}), unusedBytes),
         {gifPixel.Red, gifPixel.Green, gifPixel.Blue, 255}},
        {"interlaced GIF",
         withUnusedImageData(gif(7999, 7999, {{0, 0, 1, 1, false, true}, {7998, 7998, 1, 1, false, true}}),
                             unusedBytes),
         {gifPixel.Red, gifPixel.Green, gifPixel.Blue, 255}},
    };
    ASSERT_LT(files[0].data.size(), 256u);
    for (const File& file : files) {
        for (const std::optional<Size>& target :
             {std::optional<Size>{}, std::optional<Size>{Size{512, 512}}}) {
            SCOPED_TRACE(std::string(file.name) + (target ? ", thumbnail" : ", decode"));
            ImageDecoder::Options options;
            options.targetPixelSize = target;
            g_largestAllocation = 0;
            auto decoded = ImageDecoder::decode(file.data, options);
            const std::size_t largest = g_largestAllocation.load();
            std::printf("[ largest  ] %s%s: %zu bytes\n", file.name, target ? ", thumbnail" : ", decode",
                        largest);
            EXPECT_LE(largest, std::size_t(4) << 20);
            EXPECT_EQ(answerOf(decoded), "1x1");
            if (answerOf(decoded) == "1x1") {
                EXPECT_EQ(rgbaAt(**decoded, 0, 0), file.firstPixel);
            }
        }
    }
}

TEST(DecodeFileLimits, TheFileSizeLimitFollowsThePixelLimit) {
    // Three bytes a pixel: 12 288 bytes for 4096 pixels. A whole file counts, except for JPEG, whose data
    // is read only up to its end marker: that data counts, not what follows it.
    const auto png = ImageEncoder::png(*noisePicture(64, 64)->converted(Image::Format::Gray8));
    const Bytes jpeg = *ImageEncoder::jpeg(*noisePicture(64, 64), 0.9);
    ASSERT_LT(jpeg.size() + 4, 12288u);
    ASSERT_TRUE(png);
    ASSERT_LT(png->size(), 12288u);
    // The JPEG with a comment, before its frame or after its scan data, that brings its data to `size`
    // bytes.
    const auto jpegOf = [&](std::size_t size, bool afterTheScan = false) {
        const Bytes comment(size - jpeg.size() - 4, 'x');
        if (afterTheScan) {
            Bytes out = cut(jpeg, jpeg.size() - 2);
            jpegSegment(out, 0xfe, comment);
            append(out, {0xff, 0xd9});
            return out;
        }
        Bytes out = cut(jpeg, 2);
        jpegSegment(out, 0xfe, comment);
        out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
        return out;
    };
    struct Case {
        const char* name;
        Bytes data;
        std::size_t size;
        const char* answer;
        const char* inMessage;
        bool truncated;
    };
    const std::string limit = "limit of 12288 bytes";
    const Case cases[] = {
        {"PNG at the limit", *png, 12288, "64x64", nullptr, false},
        {"PNG a byte past it", *png, 12289, "too-large-file", "12289 bytes", false},
        {"JPEG at the limit", jpegOf(12288), 12288, "64x64", nullptr, false},
        {"JPEG at the limit, then 1 MB", jpegOf(12288), 1 << 20, "64x64", nullptr, false},
        // The decoder reads the marker that ends the scan data with the last row.
        {"JPEG whose end marker ends a byte past the limit", jpegOf(12289), 12289, "too-large-file",
         limit.c_str(), false},
        {"JPEG whose frame starts past the limit", jpegOf(12288 + jpeg.size()), 12288 + jpeg.size(),
         "too-large-file", limit.c_str(), false},
        // Read after the last row: the picture is kept.
        {"JPEG with a comment after its scan data that runs past the limit", jpegOf(12289, true), 12289,
         "64x64", nullptr, true},
    };
    const testkit::TemporaryFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes padded = c.data;
        ASSERT_LE(padded.size(), c.size);
        padded.resize(c.size, 0); // after the end mark, where readers stop
        const auto file = folder.write("photo", std::string(padded.begin(), padded.end()));
        ImageDecoder::Report report;
        ImageDecoder::Options options;
        options.maxPixelCount = 4096;
        options.report = &report;
        const auto decoded = ImageDecoder::decodeFile(file, options);
        EXPECT_EQ(answerOf(decoded), c.answer);
        EXPECT_EQ(report.truncated, c.truncated);
        if (c.inMessage) {
            ASSERT_FALSE(decoded);
            EXPECT_NE(decoded.error().message.find(c.inMessage), std::string::npos)
                << decoded.error().message;
        }
    }
}

} // namespace
