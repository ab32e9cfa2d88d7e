// Hostile files: each is refused quickly, having cost little memory.
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include "Codecs.h"
#include "support/TextChunkPng.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <optional>
#include <string>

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
