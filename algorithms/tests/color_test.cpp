/*
 * Exercises the conversions of tesselo/color.h between RGB, grey, YCbCr and HSV, and the reduction
 * of four channels to three. Results are held against constants, against integer formulas restated
 * here per pixel, or against an independent oracle: OpenCV for RGB to HSV, double-precision
 * arithmetic for the way back. The sweeps over kSizes demand exact bytes, so changing a rounding
 * constant in the library means changing the reference function with it. The HSV functions take
 * ImageData views instead of raw pointers, and convert_one wraps a single pixel for them.
 */
#include <tesselo/color.h>

#include "support/test_image.h"

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using tesselo_test::TestImage;
using Rgb = std::array<uint8_t, 3>;

struct Size {
    int width;
    int height;
};

// Short rows take the per-pixel loop, long ones the vector loop; odd widths leave a tail.
const Size kSizes[] = {{1, 1}, {5, 3}, {15, 2}, {16, 4}, {33, 7}, {64, 3}, {131, 9}};

Rgb gray_of(uint8_t value) {
    return {value, value, value};
}

// Runs an ImageData conversion on a single pixel. The pixel is taken by value because the view
// needs a mutable pointer; both views describe a 1x1 image with 3 channels and a stride of 3
// bytes.
Rgb convert_one(void (*convert)(const TESSELO::ImageData&, TESSELO::ImageData&), Rgb pixel) {
    TESSELO::ImageData in{pixel.data(), 1, 1, 3, 3, 0, 0};
    Rgb result{};
    TESSELO::ImageData out{result.data(), 1, 1, 3, 3, 0, 0};
    convert(in, out);
    return result;
}

// Reference formulas, written out once per pixel.
uint8_t reference_grey(int r, int g, int b) {
    // The weights add up to 65536, so white stays exactly 255. The shift truncates: pure green
    // gives 38469 * 255 / 65536 = 149.68, hence 149 and not 150.
    return static_cast<uint8_t>((19595 * r + 38469 * g + 7472 * b) >> 16);
}

// Fixed point with 10 fraction bits. White gives Y = (879 * 255 + 16384 + 512) >> 10 = 235. The Cb
// and Cr weights each sum to zero, so any grey lands on 128. Chroma stays within 16..240 even for
// saturated colours, which is why no clamp is needed. The Cr line adds 513 where the others add
// 512, and the exact comparison depends on that.
Rgb reference_ycbcr(int r, int g, int b) {
    return {static_cast<uint8_t>((263 * r + 516 * g + 100 * b + 16 * 1024 + 512) >> 10),
            static_cast<uint8_t>((-152 * r - 298 * g + 450 * b + 128 * 1024 + 512) >> 10),
            static_cast<uint8_t>((450 * r - 377 * g - 73 * b + 128 * 1024 + 513) >> 10)};
}

// The subtracted constants fold the offsets of Y, Cb and Cr and the rounding into one number.
// Inputs outside the studio range overshoot, so the clamp is essential: Y = 0 with Cr = 0 gives
// -223 for red, and Y = 255 with Cr = 255 gives 481.
Rgb reference_rgb(int y, int cb, int cr) {
    const auto clamp = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
    return {clamp((1192 * y + 1634 * cr - 227759) >> 10),
            clamp((1192 * y - 401 * cb - 832 * cr + 139341) >> 10),
            clamp((1192 * y + 2066 * cb - 282967) >> 10)};
}

TEST(Colour, GreyOfPrimariesAndWhite) {
    const struct {
        Rgb pixel;
        uint8_t grey;
    } cases[] = {
        {{255, 255, 255}, 255}, {{255, 0, 0}, 76}, {{0, 255, 0}, 149}, {{0, 0, 255}, 29}, {{0, 0, 0}, 0}};
    for (const auto& c : cases) {
        // Starts at 1 so that the black case, whose answer is 0, still proves that a byte was
        // written.
        uint8_t grey = 1;
        TESSELO::rgb2gray(c.pixel.data(), &grey, 1, 1, 3, 1);
        EXPECT_EQ(grey, c.grey);
        // The fourth byte is 77 so that an alpha leaking into the sum would change the grey.
        const uint8_t rgba[4] = {c.pixel[0], c.pixel[1], c.pixel[2], 77};
        TESSELO::rgba2gray(rgba, &grey, 1, 1, 4, 1, 0);
        EXPECT_EQ(grey, c.grey);
        const uint8_t bgra[4] = {c.pixel[2], c.pixel[1], c.pixel[0], 77};
        TESSELO::rgba2gray(bgra, &grey, 1, 1, 4, 1, 1);
        EXPECT_EQ(grey, c.grey);
    }
    // Any non-zero order flag reads byte 2 as red.
    const uint8_t blue_first[4] = {0, 0, 255, 0};
    uint8_t grey = 0;
    TESSELO::rgba2gray(blue_first, &grey, 1, 1, 4, 1, 7);
    // Taken as blue, the same byte would have given 29.
    EXPECT_EQ(grey, 76);
}

TEST(Colour, GreyMatchesFormulaWithStrides) {
    for (const Size size : kSizes) {
        for (const int order : {0, 1}) {
            SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height) + " order " +
                         std::to_string(order));
            const TestImage rgb = TestImage::random(size.width, size.height, 3, 11, 5);
            const TestImage rgba = TestImage::random(size.width, size.height, 4, 12, 3);
            TestImage grey3(size.width, size.height, 1, 7);
            TestImage grey4(size.width, size.height, 1, 2);
            TESSELO::rgb2gray(rgb.data(), grey3.data(), size.width, size.height, rgb.stride(),
                              grey3.stride());
            TESSELO::rgba2gray(rgba.data(), grey4.data(), size.width, size.height, rgba.stride(),
                               grey4.stride(), order);
            for (int y = 0; y < size.height; ++y) {
                for (int x = 0; x < size.width; ++x) {
                    ASSERT_EQ(grey3.at(x, y),
                              reference_grey(rgb.at(x, y, 0), rgb.at(x, y, 1), rgb.at(x, y, 2)));
                    // With a non-zero order, bytes 0 and 2 trade places; green is byte 1 either
                    // way.
                    const int r = rgba.at(x, y, order != 0 ? 2 : 0), b = rgba.at(x, y, order != 0 ? 0 : 2);
                    ASSERT_EQ(grey4.at(x, y), reference_grey(r, rgba.at(x, y, 1), b));
                }
            }
            EXPECT_TRUE(grey3.padding_intact());
            EXPECT_TRUE(grey4.padding_intact());
        }
    }
}

// Converting in place (the grey plane over the start of the colour buffer) takes the per-pixel path.
TEST(Colour, GreyInPlaceMatchesSeparateBuffers) {
    const TestImage rgb = TestImage::random(100, 6, 3, 21);
    TestImage separate(100, 6, 1);
    TESSELO::rgb2gray(rgb.data(), separate.data(), 100, 6, rgb.stride(), separate.stride());
    // Source and destination share one buffer and one stride, so grey row y starts where colour
    // row y starts. Going left to right one pixel at a time is sound: pixel x is read from bytes
    // 3x to 3x + 2 and written to byte x, which never lies ahead of unread input.
    TestImage shared = rgb;
    TESSELO::rgb2gray(shared.data(), shared.data(), 100, 6, shared.stride(), shared.stride());
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 100; ++x) {
            // The grey bytes sit side by side at the start of the row while the image still has
            // three channels, so they are read from the raw row and not by pixel position.
            ASSERT_EQ(shared.row(y)[x], separate.at(x, y));
        }
    }
}

// Pins the end points of the studio range with literal values, independent of the reference
// functions, and in both directions: black is Y = 16, white is Y = 235, and both have neutral
// chroma of 128.
TEST(Colour, YCbCrOfWhiteAndBlack) {
    const struct {
        Rgb rgb;
        Rgb ycbcr;
    } cases[] = {{{255, 255, 255}, {235, 128, 128}}, {{0, 0, 0}, {16, 128, 128}}};
    for (const auto& c : cases) {
        Rgb out{};
        TESSELO::rgb_to_ycbcr(c.rgb.data(), out.data(), 1, 1, 3, false);
        EXPECT_EQ(out, c.ycbcr);
        TESSELO::ycbcr_to_rgb(c.ycbcr.data(), out.data(), 1, 1, 3, false);
        EXPECT_EQ(out, c.rgb);
    }
}

TEST(Colour, YCbCrBothLayoutsMatchFormulas) {
    for (const Size size : kSizes) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const TestImage rgb = TestImage::random(size.width, size.height, 3, 31, 4);
        const size_t plane = static_cast<size_t>(size.width) * size.height;
        // Both outputs are tight, with no row padding. Packed keeps the three components of a
        // pixel together; planar holds all Y, then all Cb, then all Cr. In a 5x3 image pixel (2,
        // 1) has i = 7, so its planar bytes are 7, 22 and 37.
        std::vector<uint8_t> packed(3 * plane), planar(3 * plane);
        TESSELO::rgb_to_ycbcr(rgb.data(), packed.data(), size.width, size.height, rgb.stride(), false);
        TESSELO::rgb_to_ycbcr(rgb.data(), planar.data(), size.width, size.height, rgb.stride(), true);
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                const size_t i = static_cast<size_t>(y) * size.width + x;
                const Rgb expected = reference_ycbcr(rgb.at(x, y, 0), rgb.at(x, y, 1), rgb.at(x, y, 2));
                ASSERT_EQ((Rgb{packed[3 * i], packed[3 * i + 1], packed[3 * i + 2]}), expected);
                ASSERT_EQ((Rgb{planar[i], planar[plane + i], planar[2 * plane + i]}), expected);
            }
        }

        // The inverse over arbitrary bytes (out-of-range Y, Cb, Cr exercise the saturation), packed rows
        // read at a stride, planar source contiguous whatever the stride argument says.
        const TestImage ycc = TestImage::random(size.width, size.height, 3, 32, 6);
        std::vector<uint8_t> from_packed(3 * plane), from_planar(3 * plane);
        TESSELO::ycbcr_to_rgb(ycc.data(), from_packed.data(), size.width, size.height, ycc.stride(), false);
        // Rearranges the same random pixels into three tight planes, so that both layouts must
        // decode to the same RGB.
        const std::vector<uint8_t> ycc_planes = [&] {
            std::vector<uint8_t> planes(3 * plane);
            for (int y = 0; y < size.height; ++y) {
                for (int x = 0; x < size.width; ++x) {
                    for (int c = 0; c < 3; ++c) {
                        planes[c * plane + static_cast<size_t>(y) * size.width + x] = ycc.at(x, y, c);
                    }
                }
            }
            return planes;
        }();
        // Only the source is planar here. The result is interleaved RGB in either case, which is
        // why both outputs are indexed with 3 * i below.
        TESSELO::ycbcr_to_rgb(ycc_planes.data(), from_planar.data(), size.width, size.height, 12345, true);
        for (int y = 0; y < size.height; ++y) {
            for (int x = 0; x < size.width; ++x) {
                const size_t i = static_cast<size_t>(y) * size.width + x;
                const Rgb expected = reference_rgb(ycc.at(x, y, 0), ycc.at(x, y, 1), ycc.at(x, y, 2));
                ASSERT_EQ((Rgb{from_packed[3 * i], from_packed[3 * i + 1], from_packed[3 * i + 2]}),
                          expected);
                ASSERT_EQ((Rgb{from_planar[3 * i], from_planar[3 * i + 1], from_planar[3 * i + 2]}),
                          expected);
            }
        }
    }
}

// Studio range leaves headroom, so a round trip loses at most a couple of levels.
TEST(Colour, YCbCrRoundTripStaysClose) {
    const TestImage rgb = TestImage::random(256, 64, 3, 41);
    const size_t count = 256 * 64;
    std::vector<uint8_t> ycc(3 * count), back(3 * count);
    TESSELO::rgb_to_ycbcr(rgb.data(), ycc.data(), 256, 64, rgb.stride(), false);
    // The intermediate buffer is tightly packed, so its stride is 3 * 256 whatever stride the
    // source image had.
    TESSELO::ycbcr_to_rgb(ycc.data(), back.data(), 256, 64, 3 * 256, false);
    const std::vector<uint8_t> original = rgb.packed();
    for (size_t i = 0; i < 3 * count; ++i) {
        // The bytes promote to int before the subtraction, so a negative difference survives until
        // std::abs.
        ASSERT_LE(std::abs(original[i] - back[i]), 3) << "byte " << i;
    }
}

TEST(Colour, FourToThreeChannelsWithAndWithoutSwap) {
    for (const Size size : kSizes) {
        for (const int swap : {0, 1}) {
            const TestImage src = TestImage::random(size.width, size.height, 4, 51, 2);
            TestImage dst(size.width, size.height, 3, 5);
            TESSELO::convert_c4_to_c3(src.data(), dst.data(), size.width, size.height, src.stride(),
                                      dst.stride(), swap);
            for (int y = 0; y < size.height; ++y) {
                for (int x = 0; x < size.width; ++x) {
                    // Swapping exchanges channels 0 and 2 on the way out; the fourth source
                    // channel has no counterpart in the destination.
                    ASSERT_EQ(dst.at(x, y, 0), src.at(x, y, swap != 0 ? 2 : 0));
                    ASSERT_EQ(dst.at(x, y, 1), src.at(x, y, 1));
                    ASSERT_EQ(dst.at(x, y, 2), src.at(x, y, swap != 0 ? 0 : 2));
                }
            }
            EXPECT_TRUE(dst.padding_intact());
        }
    }
    // B, G, R, A in, R, G, B out.
    const uint8_t bgra[4] = {10, 20, 30, 40};
    Rgb rgb{};
    TESSELO::convert_c4_to_c3(bgra, rgb.data(), 1, 1, 4, 3, 1);
    EXPECT_EQ(rgb, (Rgb{30, 20, 10}));
}

TEST(Colour, NothingWrittenForEmptyImages) {
    uint8_t src[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    uint8_t dst[12] = {};
    // Covers zero width, zero height and a negative width. A single pixel converted by mistake
    // would show: the first source pixel 1, 2, 3, for instance, has grey value 1.
    for (const Size size : {Size{0, 1}, Size{1, 0}, Size{-3, 2}}) {
        TESSELO::rgb2gray(src, dst, size.width, size.height, 3, 1);
        TESSELO::rgba2gray(src, dst, size.width, size.height, 4, 1, 0);
        TESSELO::rgb_to_ycbcr(src, dst, size.width, size.height, 3, true);
        TESSELO::ycbcr_to_rgb(src, dst, size.width, size.height, 3, false);
        TESSELO::convert_c4_to_c3(src, dst, size.width, size.height, 4, 3, 0);
        TESSELO::ImageData in{src, size.width, size.height, 3, 3, 0, 0};
        TESSELO::ImageData out{dst, size.width, size.height, 3, 3, 0, 0};
        TESSELO::rgba2hsv(in, out);
        TESSELO::hsv2rgb(in, out);
    }
    // One check serves all the calls above, since they share the destination and none may touch
    // it.
    EXPECT_TRUE(std::all_of(std::begin(dst), std::end(dst), [](uint8_t b) { return b == 0; }));
}

// Hue runs over 256 steps, so a sixth of the circle is 42.67 steps. For 200, 100, 50 the maximum
// is 200 and the spread 150: S = 255 * 150 / 200 = 191 and H = 50 * 256 / (6 * 150) = 14. For 255,
// 0, 10 the hue is about -1.67, which rounds to -2 and wraps to 254. Greys have no spread and get
// H = S = 0.
TEST(Colour, HsvOfKnownColours) {
    const struct {
        Rgb rgb;
        Rgb hsv;
    } cases[] = {
        {{255, 0, 0}, {0, 255, 255}},     {{0, 255, 0}, {85, 255, 255}},   {{0, 0, 255}, {171, 255, 255}},
        {{255, 255, 0}, {43, 255, 255}},  {{255, 0, 10}, {254, 255, 255}}, {{100, 100, 100}, {0, 0, 100}},
        {{200, 100, 50}, {14, 191, 200}}, {{0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(convert_one(TESSELO::rgba2hsv, c.rgb), c.hsv)
            << int(c.rgb[0]) << "," << int(c.rgb[1]) << "," << int(c.rgb[2]);
    }
}

// Results are truncated, not rounded. Hue 85 is 1.992 sixths, just short of pure green, so red
// keeps 0.0078 * 255 = 1.99 and comes out as 1.
TEST(Colour, RgbOfKnownHsv) {
    const struct {
        Rgb hsv;
        Rgb rgb;
    } cases[] = {{{0, 255, 255}, {255, 0, 0}},
                 {{0, 0, 200}, gray_of(200)},
                 {{128, 128, 128}, {63, 128, 128}},
                 {{85, 255, 255}, {1, 255, 0}}};
    for (const auto& c : cases) {
        EXPECT_EQ(convert_one(TESSELO::hsv2rgb, c.hsv), c.rgb)
            << int(c.hsv[0]) << "," << int(c.hsv[1]) << "," << int(c.hsv[2]);
    }
}

// Four-channel input: pixels are channels bytes apart, the fourth byte ignored, three bytes written each.
TEST(Colour, HsvOfFourChannelPixels) {
    TestImage rgba = TestImage::random(37, 5, 4, 61);
    TestImage rgb(37, 5, 3);
    for (int y = 0; y < 5; ++y) {
        for (int x = 0; x < 37; ++x) {
            for (int c = 0; c < 3; ++c) {
                rgb.at(x, y, c) = rgba.at(x, y, c);
            }
        }
    }
    TestImage from_rgba(37, 5, 3, 0, 0x5A), from_rgb(37, 5, 3);
    TESSELO::ImageData in4 = rgba.view(), in3 = rgb.view();
    TESSELO::ImageData out4 = from_rgba.view(), out3 = from_rgb.view();
    TESSELO::rgba2hsv(in4, out4);
    TESSELO::rgba2hsv(in3, out3);
    EXPECT_EQ(from_rgba, from_rgb);
}

// Hue is a circle of 256 steps, so 255 and 0 are neighbours: the plain distance 255 becomes
// min(255, 1) = 1.
int circular_distance(int a, int b) {
    const int d = std::abs(a - b) % 256;
    return std::min(d, 256 - d);
}

// Every 8-bit colour against OpenCV's full-range HSV (hue on 256 steps). One rounding differs: tesselo's
// division tables truncate 255 * 4096 / v and 256 * 4096 / (6 d), OpenCV's round them, so S or H can come out
// one step apart. The test checks that every difference is this one: it recomputes each differing colour with
// rounded tables and expects OpenCV's bytes exactly.
TEST(Colour, HsvWithinOneOfOpenCvOnEveryColour) {
    // 4096 * 4096 is 2^24, one pixel for each 8-bit RGB colour. The pixel index is the colour
    // itself, with red in the top byte, so the index in a failure message identifies the colour.
    cv::Mat rgb(4096, 4096, CV_8UC3);
    for (int i = 0; i < 1 << 24; ++i) {
        uint8_t* p = rgb.data + 3 * static_cast<size_t>(i);
        p[0] = static_cast<uint8_t>(i >> 16);
        p[1] = static_cast<uint8_t>(i >> 8);
        p[2] = static_cast<uint8_t>(i);
    }
    cv::Mat theirs;
    cv::cvtColor(rgb, theirs, cv::COLOR_RGB2HSV_FULL);
    cv::Mat ours(4096, 4096, CV_8UC3);
    TESSELO::ImageData in{rgb.data, 4096, 4096, 3, 3 * 4096, 0, 0};
    TESSELO::ImageData out{ours.data, 4096, 4096, 3, 3 * 4096, 0, 0};
    TESSELO::rgba2hsv(in, out);

    // Entry 0 stays zero in both tables. It is looked up for black (v = 0) and for greys (d = 0),
    // where it yields S = 0 and H = 0 without a division.
    std::array<int, 256> sat_rounded{}, hue_rounded{};
    for (int i = 1; i < 256; ++i) {
        // Rounding matters at 11, for example: 1044480 / 11 = 94952.7 gives 94953 here and 94952
        // when truncated.
        sat_rounded[i] = static_cast<int>(std::lround(1044480.0 / i));
        hue_rounded[i] = static_cast<int>(std::lround(256.0 * 4096.0 / (6.0 * i)));
    }
    long hue_differences = 0, saturation_differences = 0;
    for (int i = 0; i < 1 << 24; ++i) {
        const uint8_t* c = rgb.data + 3 * static_cast<size_t>(i);
        const uint8_t* a = ours.data + 3 * static_cast<size_t>(i);
        const uint8_t* b = theirs.data + 3 * static_cast<size_t>(i);
        if (a[0] == b[0] && a[1] == b[1] && a[2] == b[2]) {
            continue;
        }
        // V is simply the largest channel and involves no table, so it has to agree exactly.
        ASSERT_EQ(a[2], b[2]) << "V of " << i;
        ASSERT_LE(std::abs(a[1] - b[1]), 1) << "S of " << i;
        ASSERT_LE(circular_distance(a[0], b[0]), 1) << "H of " << i;
        const int r = c[0], g = c[1], bl = c[2];
        const int v = std::max({r, g, bl}), d = v - std::min({r, g, bl});
        // Ties go to red first, then green. The offsets 2 * d and 4 * d move the hue by a third
        // and two thirds of the circle.
        const int numerator = v == r ? g - bl : v == g ? bl - r + 2 * d : r - g + 4 * d;
        // The table has 12 fraction bits and 2048 is one half. For 200, 100, 50 the entry for d =
        // 150 is 1165, and (50 * 1165 + 2048) >> 12 = 14.
        int h = (numerator * hue_rounded[d] + 2048) >> 12;
        // Only the red case can go negative, when blue exceeds green.
        h += h < 0 ? 256 : 0;
        const int s = (d * sat_rounded[v] + 2048) >> 12;
        ASSERT_EQ(h, b[0]) << "OpenCV's H of " << i;
        ASSERT_EQ(s, b[1]) << "OpenCV's S of " << i;
        hue_differences += a[0] != b[0];
        saturation_differences += a[1] != b[1];
    }
    // The rounding does show, so the test would notice if either side changed its tables.
    EXPECT_GT(hue_differences, 0);
    EXPECT_GT(saturation_differences, 0);
}

// Every hue with a lattice of saturations and values (every dark step 0..15, every fifth step above, 255)
// against the textbook conversion in double precision (hue in sixths of a 256-step circle, truncated to
// bytes): single precision may land one level lower or higher at a boundary.
// (OpenCV is no oracle here: its full-range inverse takes the hue on 255 steps, its forward one on 256.)
TEST(Colour, RgbFromHsvMatchesDoublePrecisionWithinOne) {
    std::vector<uint8_t> levels;
    // The loop ends at 251, so adding 255 afterwards creates no duplicate and the list has 65
    // levels.
    for (int v = 0; v < 255; v += v < 16 ? 1 : 5) {
        levels.push_back(static_cast<uint8_t>(v));
    }
    levels.push_back(255);
    const int side = static_cast<int>(levels.size());
    std::vector<uint8_t> hsv, ours(3 * 256 * levels.size() * levels.size());
    hsv.reserve(ours.size());
    for (int h = 0; h < 256; ++h) {
        for (const uint8_t s : levels) {
            for (const uint8_t v : levels) {
                hsv.insert(hsv.end(), {static_cast<uint8_t>(h), s, v});
            }
        }
    }
    // One row per hue, holding 65 * 65 = 4225 pixels. This relies on the fill order above, with
    // hue outermost.
    TESSELO::ImageData in{hsv.data(), side * side, 256, 3, 3 * side * side, 0, 0};
    TESSELO::ImageData out{ours.data(), side * side, 256, 3, 3 * side * side, 0, 0};
    TESSELO::hsv2rgb(in, out);
    for (size_t i = 0; i < hsv.size(); i += 3) {
        const double s = hsv[i + 1] / 255.0, v = hsv[i + 2] / 255.0;
        const double h = hsv[i] * 6.0 / 256.0;
        // The largest hue gives 255 * 6 / 256 = 5.98, so the sector stays within 0..5 and needs no
        // wrap.
        const int sector = static_cast<int>(h);
        const double f = h - sector;
        const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
        // One row per sector. HSV 128, 128, 128 falls at the very start of sector 3 with f = 0, so
        // the row p, q, v gives 63, 128, 128.
        const double rgb[6][3] = {{v, t, p}, {q, v, p}, {p, v, t}, {p, q, v}, {t, p, v}, {v, p, q}};
        for (int c = 0; c < 3; ++c) {
            const int expected = static_cast<int>(rgb[sector][c] * 255.0);
            ASSERT_LE(std::abs(ours[i + c] - expected), 1) << "HSV " << int(hsv[i]) << "," << int(hsv[i + 1])
                                                           << "," << int(hsv[i + 2]) << " channel " << c;
        }
    }
}

// The inverse undoes the forward conversion up to the quantisation of H and S.
TEST(Colour, HsvRoundTripStaysClose) {
    TestImage rgb = TestImage::random(128, 128, 3, 71);
    TestImage hsv(128, 128, 3), back(128, 128, 3);
    TESSELO::ImageData in = rgb.view(), mid = hsv.view(), out = back.view();
    TESSELO::rgba2hsv(in, mid);
    TESSELO::hsv2rgb(mid, out);
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            for (int c = 0; c < 3; ++c) {
                // One hue step can move a channel by about 6 * 255 / 256, or 6 levels, and the
                // rounding of S adds to that, hence a wider limit than for YCbCr.
                ASSERT_LE(std::abs(rgb.at(x, y, c) - back.at(x, y, c)), 8) << x << "," << y << "," << c;
            }
        }
    }
}

} // namespace
