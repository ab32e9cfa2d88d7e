/*
 * Checks how an image is turned into upload bytes below a size limit. Transparent images keep
 * their PNG when it is small enough and otherwise go through a quantiser at falling qualities;
 * opaque ones become JPEG. The quantiser is passed in as a function, so a stub can script its
 * outputs and log the qualities asked for, while another test wraps the real one. The remaining
 * tests call quantizePNG directly for its errors.
 */
#include <aiservices/QuantizePNG.h>
#include <aiservices/UploadImageData.h>

#include "support/TransparentAstronaut.h"

#include <gfx/Image.h>
#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>

#include <gtest/gtest.h>

#include <cstddef>
#include <map>
#include <random>

namespace aiservices {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The fixed seed gives the same pixels on every run. Alpha bytes are random too, even when the
// image is flagged opaque.
std::shared_ptr<gfx::Image> noise(int width, int height, bool opaque, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width) * height * 4);
    for (auto& byte : pixels)
        byte = static_cast<std::uint8_t>(random());
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(pixels), opaque);
}

// One colour at alpha 128 throughout: truly transparent, yet it compresses to a small PNG.
std::shared_ptr<gfx::Image> translucent(int width, int height) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {40, 80, 120, 128});
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(pixels));
}

// A quantiser stub: records the qualities it was asked for and answers from a table (none when absent).
struct StubQuantizer {
    std::map<int, std::optional<Bytes>> outputs;
    std::vector<int> qualities;

    PngQuantizer seam() {
        // Captures this, so the stub must outlive the function it hands out.
        return [this](std::span<const std::uint8_t>, int quality) -> core::Expected<Bytes> {
            qualities.push_back(quality);
            // A missing quality and a stored nullopt both fail, whereas stored empty Bytes are
            // returned as a success with no data. The cases below rely on that difference.
            auto found = outputs.find(quality);
            if (found == outputs.end() || !found->second)
                return core::failure("encoding-failed", "no palette at this quality");
            return *found->second;
        };
    }
};

Bytes sized(std::size_t size, std::uint8_t fill) {
    return Bytes(size, fill);
}

// PNG header fields: IHDR width, height and colour type.
struct PngHeader {
    std::uint32_t width{0};
    std::uint32_t height{0};
    int colorType{-1};
};
// An 8 byte signature, a 4 byte length and the 4 byte chunk name put the width at 16 and the
// height at 20; after the bit depth at 24 comes the colour type at 25, hence the minimum of 26
// bytes. Shorter input gives colour type -1, which no PNG has.
PngHeader header(const Bytes& png) {
    if (png.size() < 26)
        return {};
    auto be32 = [&](std::size_t at) {
        // Big-endian: the bytes 0, 0, 4, 0 give 4 << 8 = 1024.
        return std::uint32_t(png[at]) << 24 | std::uint32_t(png[at + 1]) << 16 |
               std::uint32_t(png[at + 2]) << 8 | std::uint32_t(png[at + 3]);
    };
    return {be32(16), be32(20), png[25]};
}

TEST(UploadImageDataTest, TransparentPhotosUseTheirPNGOrTheFirstQuantisationThatFits) {
    // Over the limit as PNG: noise does not compress.
    auto large = noise(600, 600, false);
    auto largePNG = gfx::ImageEncoder::png(*large);
    ASSERT_TRUE(largePNG);
    ASSERT_GE(largePNG->size(), kUploadSizeLimit);
    // These are not PNGs, only byte runs of a given size. Each has its own fill value, so the
    // comparison at the end tells which output was returned.
    const auto fits = sized(1000, 1);
    const auto tooLarge = sized(kUploadSizeLimit + 10, 2);
    const auto exactlyTheLimit = sized(kUploadSizeLimit, 3);

    struct Case {
        const char* name;
        std::shared_ptr<gfx::Image> image;
        std::map<int, std::optional<Bytes>> outputs;
        std::vector<int> expectedQualities;
        // None: the image's own PNG.
        std::optional<Bytes> expected;
    };
    // In "never fits", 100 and 60 are too large and 90, 80 and 70 fail for want of an entry; all
    // five are tried, then the oversized PNG is returned after all. The small image has a usable
    // output at 100, so its empty quality list shows that the quantiser was not asked.
    const Case cases[] = {
        {"small PNG: nothing quantised", translucent(256, 256), {{100, fits}}, {}, std::nullopt},
        {"fits only at 60",
         large,
         {{100, tooLarge}, {90, tooLarge}, {80, tooLarge}, {70, tooLarge}, {60, fits}},
         {100, 90, 80, 70, 60},
         fits},
        {"never fits: the PNG",
         large,
         {{100, tooLarge}, {60, tooLarge}},
         {100, 90, 80, 70, 60},
         std::nullopt},
        {"a failure moves on", large, {{90, fits}}, {100, 90}, fits},
        {"an empty output moves on", large, {{100, Bytes{}}, {90, fits}}, {100, 90}, fits},
        {"exactly the limit is too large", large, {{100, exactlyTheLimit}, {90, fits}}, {100, 90}, fits},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.image);
        StubQuantizer stub{c.outputs, {}};
        auto data = makeUploadImageData(*c.image, stub.seam());
        ASSERT_TRUE(data);
        EXPECT_EQ(stub.qualities, c.expectedQualities);
        // Encodes the image afresh, which relies on the encoder giving the same bytes for the same
        // image.
        auto expected = c.expected ? *c.expected : *gfx::ImageEncoder::png(*c.image);
        EXPECT_TRUE(*data == expected);
    }
}

TEST(UploadImageDataTest, TheLargeTransparentAstronautBecomesAPalettePNGUnderTheLimit) {
    auto astronaut = testsupport::transparentAstronaut();
    ASSERT_TRUE(astronaut) << "needs python3-skimage's " << testsupport::kAstronautPath;
    auto png = gfx::ImageEncoder::png(*astronaut);
    ASSERT_TRUE(png);
    ASSERT_GE(png->size(), kUploadSizeLimit);

    // The real quantiser, watched.
    std::vector<std::pair<int, std::optional<Bytes>>> calls;
    // Passes each call through unchanged and keeps a copy of its output, so the result can be
    // traced to the quality that made it.
    auto data = makeUploadImageData(*astronaut, [&](std::span<const std::uint8_t> input, int quality) {
        auto made = quantizePNG(input, quality);
        calls.emplace_back(quality, made ? std::optional(*made) : std::nullopt);
        return made;
    });
    ASSERT_TRUE(data);
    EXPECT_LT(data->size(), kUploadSizeLimit);
    // The first quality whose output fits is the one used.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().first, 100);
    // Every call but the last must have failed or reached the limit. If the calls were 100, 90 and
    // 80, the first two are checked here and the output at 80 must be the returned data.
    for (std::size_t i = 0; i + 1 < calls.size(); ++i)
        EXPECT_TRUE(!calls[i].second || calls[i].second->size() >= kUploadSizeLimit) << calls[i].first;
    ASSERT_TRUE(calls.back().second);
    EXPECT_TRUE(*data == *calls.back().second);
    auto fields = header(*data);
    // Colour type 3 is a PNG with a palette.
    EXPECT_EQ(fields.colorType, 3);
    EXPECT_EQ(fields.width, 1024u);
    EXPECT_EQ(fields.height, 1024u);
    auto decoded = gfx::ImageDecoder::decode(*data);
    ASSERT_TRUE(decoded);
    auto rgba = decoded.value()->converted(gfx::Image::Format::RGBA8);
    auto alphaAt = [&](int x, int y) {
        return rgba->pixels()[(static_cast<std::size_t>(y) * 1024 + x) * 4 + 3];
    };
    // Points near two corners lie outside the ellipse and the centre lies inside, so the
    // transparency has to survive the reduction to a palette.
    EXPECT_EQ(alphaAt(2, 2), 0);
    EXPECT_EQ(alphaAt(1020, 1020), 0);
    EXPECT_EQ(alphaAt(512, 512), 255);
}

TEST(UploadImageDataTest, QuantizePNGRefusesWhatItCannotDecode) {
    const Bytes garbage{1, 2, 3, 4, 5};
    EXPECT_FALSE(quantizePNG(garbage, 100));
    EXPECT_FALSE(quantizePNG({}, 100));
}

TEST(UploadImageDataTest, QuantizePNGSaysWhyItFailed) {
    auto png = gfx::ImageEncoder::png(*translucent(16, 16));
    ASSERT_TRUE(png);
    // Keeps the signature but loses the end of the file, so it is refused for its content and not
    // for its first bytes.
    Bytes truncated(png->begin(), png->begin() + static_cast<std::ptrdiff_t>(png->size() / 2));
    Bytes notAPng = *png;
    // Byte 1 is the P of the PNG signature.
    notAPng[1] = 'X';
    struct Case {
        const char* name;
        Bytes input;
        int maximumQuality;
        const char* code;
        // A word of the cause that the message must hold.
        const char* cause;
    };
    // The two quality cases use an intact PNG, so only the number can be at fault, and the message
    // has to repeat it.
    const Case cases[] = {
        {"no data", {}, 100, "undecodable", "PNG does not decode"},
        {"not a PNG signature", notAPng, 100, "undecodable", "PNG does not decode"},
        {"truncated", truncated, 100, "undecodable", "PNG does not decode"},
        {"a quality above 100", *png, 101, "encoding-failed", "maximum quality 101"},
        {"a negative quality", *png, -1, "encoding-failed", "maximum quality -1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto made = quantizePNG(c.input, c.maximumQuality);
        // ASSERT, because error() is read next.
        ASSERT_FALSE(made);
        EXPECT_EQ(made.error().code, c.code);
        EXPECT_NE(made.error().message.find(c.cause), std::string::npos) << made.error().message;
    }
    // The same PNG at a quality in range is fine: the failures above are the input's.
    EXPECT_TRUE(quantizePNG(*png, 100));
}

TEST(UploadImageDataTest, OpaquePhotosGoUpAsJPEGShrinkingFromEightTenthsAtMostFiveTimes) {
    struct Case {
        const char* name;
        std::shared_ptr<gfx::Image> image;
        int encodings;
    };
    const Case cases[] = {
        {"small: the first encoding", noise(64, 48, true), 1},
        {"noise 4000 x 3000: the fifth, still too large", noise(4000, 3000, true), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With an empty table any request would fail and still be logged; the empty list below
        // shows that opaque images bypass the quantiser.
        StubQuantizer stub;
        auto data = makeUploadImageData(*c.image, stub.seam());
        ASSERT_TRUE(data);
        EXPECT_TRUE(stub.qualities.empty());
        // The first encoding is at 0.8 and each further one at nine tenths of the last: five
        // encodings make four steps, 0.72, 0.648, 0.5832 and 0.52488.
        double quality = 0.8;
        for (int i = 1; i < c.encodings; ++i)
            quality *= 0.9;
        auto expected = gfx::ImageEncoder::jpeg(*c.image, quality);
        ASSERT_TRUE(expected);
        EXPECT_TRUE(*data == *expected);
        EXPECT_EQ(gfx::ImageDecoder::sniff(*data), gfx::ImageDecoder::Type::Jpeg);
        // The fifth encoding is returned even though it is still at or over the limit, so callers
        // can't take the limit as guaranteed.
        if (c.encodings == 5) {
            EXPECT_GE(data->size(), kUploadSizeLimit);
        }
    }
}

} // namespace
} // namespace aiservices
