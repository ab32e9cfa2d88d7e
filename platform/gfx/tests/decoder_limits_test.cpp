// Hostile files: each is refused quickly, having cost little memory.
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include "Codecs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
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
    struct Case {
        std::size_t commentBytes;
        bool decodes;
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
        EXPECT_EQ(bool(decoded), c.decodes);
        if (c.decodes)
            EXPECT_EQ(read.userComment, metadata.userComment);
        else
            EXPECT_LT(allocated, 1u << 20);
    }
}

TEST(SvgLimits, NaturalSizesOutsideASaneRangeAreRefused) {
    EXPECT_FALSE(ImageDecoder::decode(fixture("width-1e20.svg")));
    for (const char* size :
         {R"(width="1" height="1e20")", R"(width="-5" height="10")", R"(width="0" height="10")",
          R"(viewBox="0 0 1e300 1")", R"(width="20000" height="20000")"}) {
        SCOPED_TRACE(size);
        const std::string svg = std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" ") + size + "/>";
        EXPECT_FALSE(ImageDecoder::decode(Bytes(svg.begin(), svg.end())));
    }
    const std::string small = R"(<svg xmlns="http://www.w3.org/2000/svg" width="3" height="2"/>)";
    const Bytes data(small.begin(), small.end());
    EXPECT_TRUE(ImageDecoder::decode(data));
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
        EXPECT_TRUE(ImageDecoder::decodeGifFrames(data, {}).empty());
        EXPECT_LT(g_largestAllocation.load(), std::size_t(1) << 20);
    }
}

} // namespace
