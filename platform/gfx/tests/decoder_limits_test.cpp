// Hostile files: each is refused quickly, having cost little memory.
#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include "Codecs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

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

TEST(PngLimits, AnOversizedTextChunkIsSkippedAndThePixelsStillDecode) {
    ImageMetadata metadata;
    metadata.userComment = std::string(9u << 20, 'x');
    metadata.software = "kept";
    auto image = Image::fromBuffer(Image::Format::RGBA8, 2, 2, Bytes(16, 200), false);
    auto png = ImageEncoder::png(*image, metadata);
    ASSERT_TRUE(png);
    std::size_t allocated = 0;
    ImageMetadata read;
    auto decoded = codec::decodePng(*png, ImageDecoder::Options{}, &read, &allocated);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixelWidth(), 2);
    EXPECT_EQ(read.software, "kept");
    EXPECT_FALSE(read.userComment);
    EXPECT_LT(allocated, 1u << 20);
}

} // namespace
