/*
 * Holds the shared MetalHandler's erosion, unpremultiply and blur to slow per-pixel rules written
 * out here. premultiplied() paints an input, the handler works on it, and bytesOf() copies out the
 * whole buffer to compare with naiveErosion() or with a formula inside the test. Painted pixels
 * are four bytes in the order B, G, R, A, so index 3 is alpha. The inputs come from fixed formulas
 * and one fixed seed, so a failure repeats on the next run.
 */
#include <cutout/MetalHandler.h>

#include <gfx/Image.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace cutout {

namespace {

// Premultiplied B, G, R, A pixels from bgra(x, y, channel).
std::shared_ptr<gfx::Image> premultiplied(int width, int height,
                                          const std::function<std::uint8_t(int, int, int)>& bgra) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c)
                pixels[(std::size_t(y) * width + x) * 4 + c] = bgra(x, y, c);
    return gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, width, height, std::move(pixels));
}

// The erosion written straight from the probe rule: cell (i, j) of the n × n probe takes part when its
// distance to (n / 2, n / 2) is below size / 2; it sits over pixel (x + j - n / 2, y + i - n / 2) (whole
// numbers), and pixels outside the image count as 0. No cell taking part leaves 255.
std::vector<std::uint8_t> naiveErosion(const gfx::Image& image, int size) {
    // An even size is widened by one so that the probe has an odd side: sizes 4 and 5 both give 5
    // × 5 cells.
    const int n = size % 2 ? size : size + 1;
    const int width = image.pixelWidth(), height = image.pixelHeight();
    std::vector<std::uint8_t> out(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) {
                int value = 255;
                for (int i = 0; i < n; ++i)
                    for (int j = 0; j < n; ++j) {
                        // The centre n / 2.0 falls between cells, so the probe leans right and
                        // down, while size / 2 drops its fraction. For size 2, n is 3, the centre
                        // 1.5 and the limit 1: cells 1 and 2 of each axis are 0.5 away, at
                        // distance 0.71, and cell 0 is 1.5 away. Four cells take part, over the
                        // pixel itself, its right and lower neighbours and the diagonal one. Size
                        // 1 has limit 0, so no cell takes part.
                        const double di = i - n / 2.0, dj = j - n / 2.0;
                        if (!(std::sqrt(di * di + dj * dj) < size / 2))
                            continue;
                        const int sx = x + j - n / 2, sy = y + i - n / 2;
                        // Counting the outside as 0 wears the image away from its edges: at size 2
                        // the last column and the last row become 0, the first ones do not.
                        const int sample =
                            sx < 0 || sy < 0 || sx >= width || sy >= height ? 0 : image.row(sy)[sx * 4 + c];
                        value = std::min(value, sample);
                    }
                out[(std::size_t(y) * width + x) * 4 + c] = static_cast<std::uint8_t>(value);
            }
    return out;
}

std::vector<std::uint8_t> bytesOf(const gfx::Image& image) {
    return {image.pixels().begin(), image.pixels().end()};
}

} // namespace

TEST(MetalHandler, ErosionProbeOfSizeTwoIsTheOffCentreSquareOfFour) {
    // 0 marks a cell that takes part and 1 a cell that does not, listed row by row.
    const std::vector<float> expected{1, 1, 1, //
                                      1, 0, 0, //
                                      1, 0, 0};
    EXPECT_EQ(MetalHandler::erosionProbe(2), expected);
    EXPECT_EQ(MetalHandler::erosionProbe(4).size(), 25u);
    EXPECT_EQ(MetalHandler::erosionProbe(5).size(), 25u);
}

TEST(MetalHandler, ErosionMatchesTheProbeRuleOverSizesAndMasks) {
    // The state wraps modulo 2^32 and bits 16 to 23 are used, because the low bits of such a
    // generator repeat after short periods. Both noise images draw from this one state in list
    // order, so swapping them changes their pixels.
    std::uint32_t state = 12345;
    auto noise = [&state] {
        state = state * 1103515245u + 12345u;
        return static_cast<std::uint8_t>(state >> 16);
    };
    const std::vector<std::pair<const char*, std::shared_ptr<gfx::Image>>> images{
        {"disc mask", premultiplied(37, 29,
                                    [](int x, int y, int) {
                                        return std::uint8_t(
                                            (x - 18) * (x - 18) + (y - 14) * (y - 14) < 100 ? 255 : 0);
                                    })},
        {"opaque", premultiplied(23, 31, [](int, int, int) { return std::uint8_t(255); })},
        {"noise", premultiplied(41, 19,
                                [&](int, int, int c) {
                                    const auto a = noise();
                                    // Each channel draws its own byte, so a colour can exceed its
                                    // alpha here. Erosion takes the minimum of each channel by
                                    // itself, so the rule still holds.
                                    return c == 3 ? a : std::uint8_t(a / 2);
                                })},
        // Many rows (images large enough to be split over threads: metal_handler_threaded_test).
        {"tall noise", premultiplied(53, 260,
                                     [&](int, int, int c) {
                                         const auto a = noise();
                                         // Alpha is at least 15 and colour at most 15, so no
                                         // colour exceeds its alpha in this image.
                                         return c == 3 ? std::uint8_t(a | 0x0F) : std::uint8_t(a & 0x0F);
                                     })},
        {"thin",
         premultiplied(3, 50, [](int x, int y, int) { return std::uint8_t((x + y) % 2 ? 200 : 90); })},
    };
    // The sizes run over both special ends of the rule. Size 1 has an empty probe and must give
    // 255 everywhere. From size 4 on, the probe spans at least four columns, offsets -1 to +2, so
    // on the three-pixel-wide image it reaches outside at every pixel and the answer is all 0.
    for (const auto& [name, image] : images)
        for (int size = 1; size <= 10; ++size) {
            auto eroded = MetalHandler::shared().erode(image, size);
            ASSERT_TRUE(eroded) << name << " size " << size;
            EXPECT_EQ(eroded->format(), gfx::Image::Format::BGRA8Premultiplied);
            EXPECT_EQ(bytesOf(*eroded), naiveErosion(*image, size)) << name << " size " << size;
        }
}

TEST(MetalHandler, ErosionOfNothingOrByNothing) {
    auto image = premultiplied(4, 4, [](int, int, int) { return std::uint8_t(255); });
    // These compare pointers, not pixels: for a size of 0 or below the caller gets its own image
    // back.
    EXPECT_EQ(MetalHandler::shared().erode(image, 0), image);
    EXPECT_EQ(MetalHandler::shared().erode(image, -3), image);
    EXPECT_FALSE(MetalHandler::shared().erode(nullptr, 2));
}

TEST(MetalHandler, UnpremultiplyDividesTheColourBackOut) {
    // Stored B, G, R, A: (r, g, b, a) = (64, 32, 0, 128), then a transparent pixel.
    const std::vector<std::uint8_t> pixels{0, 32, 64, 128, 0, 0, 0, 0};
    std::shared_ptr<const gfx::Image> image =
        gfx::Image::fromPixels(gfx::Image::Format::BGRA8Premultiplied, 2, 1, pixels);
    auto result = MetalHandler::shared().unpremultiply(image);
    ASSERT_TRUE(result);
    const auto p = result->pixels();
    // 64 × 255 / 128 is 127.5 and 32 × 255 / 128 is 63.75, hence 128 and 64 with a tolerance of 1.
    // Red is still at index 2, so the byte order is kept.
    EXPECT_NEAR(p[2], 128, 1);
    EXPECT_NEAR(p[1], 64, 1);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[3], 255);
    EXPECT_EQ((std::vector<int>{p[4], p[5], p[6], p[7]}), (std::vector<int>{0, 0, 0, 0}));
}

TEST(MetalHandler, UnpremultiplyOverManyRowsMatchesThePerPixelRule) {
    auto channel = [](int x, int y, int c) { return (x * 7 + y * 13 + c * 29) % 256; };
    std::shared_ptr<const gfx::Image> image = premultiplied(37, 301, [&](int x, int y, int c) {
        // Scaling by alpha / 255 keeps each colour at or below its alpha. Pixel (0, 0) has alpha
        // 87 and green 29 × 87 / 255 = 9, which must come back as 9 × 255 / 87 = 26.4, so 26.
        // Pixel (0, 13) has alpha 169 + 87 = 256, wrapped to 0, so the transparent branch is
        // reached too.
        const int alpha = channel(x, y, 3);
        return std::uint8_t(c == 3 ? alpha : channel(x, y, c) * alpha / 255);
    });
    auto result = MetalHandler::shared().unpremultiply(image);
    ASSERT_TRUE(result);
    for (int y = 0; y < 301; ++y)
        for (int x = 0; x < 37; ++x) {
            const auto* in = image->row(y) + x * 4;
            const auto* out = result->row(y) + x * 4;
            if (in[3] == 0) {
                ASSERT_EQ(out[0] | out[1] | out[2] | out[3], 0) << x << "," << y;
                continue;
            }
            ASSERT_EQ(out[3], 255);
            // Rounding to the nearest byte is off by at most 0.5; the 1e-9 absorbs floating-point
            // error in the expected value.
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(out[c], std::min(255.0, in[c] * 255.0 / in[3]), 0.5 + 1e-9) << x << "," << y;
        }
}

TEST(MetalHandler, UnpremultiplyIsExactForEveryAlphaAndColourByte) {
    // Pixel (x, y): alpha y, colour bytes x, 255 - x and x / 2, also above alpha (then capped).
    std::shared_ptr<const gfx::Image> image = premultiplied(256, 256, [](int x, int y, int c) {
        return std::uint8_t(c == 3 ? y : c == 0 ? x : c == 1 ? 255 - x : x / 2);
    });
    auto result = MetalHandler::shared().unpremultiply(image);
    ASSERT_TRUE(result);
    for (int alpha = 0; alpha < 256; ++alpha)
        for (int x = 0; x < 256; ++x) {
            const auto* in = image->row(alpha) + x * 4;
            const auto* out = result->row(alpha) + x * 4;
            for (int c = 0; c < 3; ++c) {
                // Adding alpha / 2 before the whole-number division rounds to nearest, halves
                // upwards: colour 1 at alpha 2 gives (255 + 1) / 2 = 128. Colour 200 at alpha 100
                // gives 510 and is capped at 255. Alpha 0 is split off first because it would
                // divide by zero.
                const int expected = alpha == 0 ? 0 : std::min(255, (in[c] * 255 + alpha / 2) / alpha);
                ASSERT_EQ(out[c], expected) << "alpha " << alpha << " colour " << int(in[c]);
            }
            ASSERT_EQ(out[3], alpha == 0 ? 0 : 255) << "alpha " << alpha;
        }
}

TEST(MetalHandler, UnpremultiplyTakesOnlyPremultipliedImages) {
    // Four bytes fill one RGBA8 pixel as well as 2 × 2 A8 pixels, so both images are well formed
    // and only their format can be the reason for the refusal.
    const std::vector<std::uint8_t> pixels{10, 20, 30, 40};
    EXPECT_FALSE(MetalHandler::shared().unpremultiply(
        gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 1, 1, pixels)));
    EXPECT_FALSE(
        MetalHandler::shared().unpremultiply(gfx::Image::fromPixels(gfx::Image::Format::A8, 2, 2, pixels)));
    EXPECT_FALSE(MetalHandler::shared().unpremultiply(nullptr));
}

TEST(MetalHandler, BlurWithANegativeRadiusLeavesThePixels) {
    // Alpha is 255 everywhere, so straight and premultiplied bytes are equal and the conversions
    // below cannot alter a pixel by themselves.
    std::shared_ptr<const gfx::Image> image = premultiplied(
        16, 12, [](int x, int y, int c) { return std::uint8_t(c == 3 ? 255 : (x * 16 + y * 7) % 256); });
    auto same = MetalHandler::shared().blurImage(image, -4);
    ASSERT_TRUE(same);
    EXPECT_EQ(bytesOf(*same->converted(gfx::Image::Format::BGRA8Premultiplied)), bytesOf(*image));
    auto blurred = MetalHandler::shared().blurImage(image, 3);
    ASSERT_TRUE(blurred);
    EXPECT_NE(bytesOf(*blurred->converted(gfx::Image::Format::BGRA8Premultiplied)), bytesOf(*image));
    EXPECT_FALSE(MetalHandler::shared().blurImage(nullptr, 3));
}

} // namespace cutout
