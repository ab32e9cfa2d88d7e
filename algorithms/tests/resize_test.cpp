/*
 * These tests compare the tesselo resize routines with slow scalar references that must reproduce
 * their rounding, not merely come close. A coordinate helper maps each destination index into the
 * source, linear_ref or cubic_ref turns that into taps and weights, and the image references
 * combine the taps row by row. The byte routines are wrapped in one table, so the same tests can
 * loop over them with the matching reference and channel order. Further tests pin hand-computed
 * values, empty destinations, padding, saturation and the last source pixel. The float routine has
 * its own reference and is compared bit for bit.
 */
#include <tesselo/resize.h>

#include "support/test_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

using tesselo_test::TestImage;

// ---------------------------------------------------------------------------------------------------------
// Naive reference: every destination sample computed on its own, straight from the formulas, with no
// tables, caches or vector blocks.

float source_coordinate(int d, int src, int dst) {
    // Pixel centres lie at half-integers, so 0.5 is added before scaling and taken off afterwards.
    // A result of 1.25 means a quarter of the way from source pixel 1 to pixel 2.
    const float centre = static_cast<float>(d) + 0.5f;
    // Indices in complete groups of four use a rounded ratio; the remaining dst % 4 indices use a
    // different order of operations. With dst = 7, indices 0 to 3 take this branch and 4 to 6 the
    // other; with dst = 3, all take the other.
    if (d < dst - dst % 4) {
        const float ratio = static_cast<float>(src) / static_cast<float>(dst);
        return std::fma(centre, ratio, -0.5f);
    }
    // Mathematically the same as above, but rounded differently. For 7 to 7 and d = 5 the product
    // is 38.5, and since 1/7 rounds slightly upwards the result is about 5.0000005 instead of 5.
    // Merging the two forms would change expected pixels.
    const float product = centre * static_cast<float>(src);
    const float reciprocal = 1.0f / static_cast<float>(dst);
    return std::fma(product, reciprocal, -0.5f);
}

// Nearest sampling uses the product form for all indices, with no split into groups of four.
// Sharing source_coordinate would therefore change which pixel is picked at some sizes.
float nearest_coordinate(int d, int src, int dst) {
    const float product = (static_cast<float>(d) + 0.5f) * static_cast<float>(src);
    return std::fma(product, 1.0f / static_cast<float>(dst), -0.5f);
}

struct LinearRef {
    int first;  // source index of the first tap
    int second; // source index of the second tap
    int w0;     // weights in 1/2048
    int w1;
    float t; // float weight of the second tap
};

// Finds the two neighbouring source pixels and their weights along one axis; callers use it once
// for x and once for y. The integer weights serve the byte reference and t serves the float
// reference.
LinearRef linear_ref(int d, int src, int dst) {
    const float s = source_coordinate(d, src, dst);
    const int i = static_cast<int>(std::floor(s));
    const int i0 = std::max(i, 0);
    LinearRef r{};
    if (i0 < src - 1) {
        // A negative coordinate lies left of the first pixel centre, so the first tap is pixel 0
        // with full weight. Widening 2 to 4 gives s = -0.25 for d = 0.
        r.first = i0;
        // The cast truncates, so the smallest excess over a whole coordinate costs one unit: s =
        // 0.25 gives 1536, while s = 5.0000005 gives 2047 and not 2048.
        r.w0 = i < 0 ? 2048 : static_cast<int>((std::floor(s) - s) * 2048.0f + 2048.0f);
        r.t = i < 0 ? 0.0f : s - std::floor(s);
    } else {
        // At or beyond the last pixel centre the pair steps back by one and puts all weight on the
        // second tap, which is pixel src - 1. This keeps both taps inside the source.
        r.first = src - 2;
        r.w0 = 0;
        r.t = 1.0f;
    }
    // A 1-pixel source repeats its only pixel.
    if (src == 1) {
        // With src == 1 the branch above has set first to -1. Both taps become index 0 here,
        // together with the min on the next line.
        r.first = 0;
    }
    r.second = std::min(r.first + 1, src - 1);
    // Taking the remainder keeps the sum at exactly 2048, so a flat area keeps its value despite
    // the truncation of w0.
    r.w1 = 2048 - r.w0;
    return r;
}

// order[c] = input channel written to output channel c.
TestImage bilinear_ref(const TestImage& src, int out_channels, const std::vector<int>& order, int dw, int dh,
                       int padding) {
    TestImage out(dw, dh, out_channels, padding);
    for (int y = 0; y < dh; ++y) {
        const LinearRef ry = linear_ref(y, src.height(), dh);
        for (int x = 0; x < dw; ++x) {
            const LinearRef rx = linear_ref(x, src.width(), dw);
            for (int c = 0; c < out_channels; ++c) {
                const int ic = order[c];
                // Dropping 4 bits here is part of the expected result, because the lost fraction
                // can alter the final byte. The largest value is 2048 * 255 >> 4 = 32640.
                const int top =
                    (rx.w0 * src.at(rx.first, ry.first, ic) + rx.w1 * src.at(rx.second, ry.first, ic)) >> 4;
                const int bottom =
                    (rx.w0 * src.at(rx.first, ry.second, ic) + rx.w1 * src.at(rx.second, ry.second, ic)) >> 4;
                // Two weights of 11 bits less the 4 bits already dropped leave 18 bits to remove.
                // The maximum is 2048 * 32640 >> 18 = 255, so the cast needs no clamp.
                out.at(x, y, c) = static_cast<uint8_t>((ry.w0 * top + ry.w1 * bottom) >> 18);
            }
        }
    }
    return out;
}

// Weights are in 1/2048. Tap k reads source index base - 1 + k, so base belongs to w[1] and the
// next pixel to w[2].
struct CubicRef {
    int base;
    int w[4];
};

CubicRef cubic_ref(int d, int src, int dst) {
    const float s = source_coordinate(d, src, dst);
    const int i = static_cast<int>(std::floor(s));
    const int i0 = std::max(i, 0);
    CubicRef r{};
    // The default of 1 covers coordinates at or beyond the last pixel: the weights become 0, 0,
    // 2048, 0, and w[2] falls on pixel src - 1 when base is src - 2.
    float t = 1.0f;
    if (i0 < src - 1) {
        r.base = i0;
        t = i < 0 ? 0.0f : s - std::floor(s);
    } else {
        r.base = std::max(src - 2, 0);
    }
    const float u = 1.0f - t;
    const float b = t + 1.0f;
    // The weights are truncated toward zero from these exact float expressions, so regrouping
    // terms can shift a weight by one. At t = 0.5 they are 192, 832, 832, 192; at t = 0.875 they
    // are 21, -59, 1939, 147, which shows that an inner weight can be negative.
    r.w[1] = static_cast<int>((2.75f * t - 3.75f) * (2048.0f * t * t) + 2048.0f);
    r.w[2] = static_cast<int>((2.75f * u - 3.75f) * (2048.0f * u * u) + 2048.0f);
    r.w[0] = static_cast<int>(((0.75f * b * b + 6.0f) * b - 3.75f * b * b) * 2048.0f - 6144.0f);
    // The last weight absorbs the truncation errors of the other three, so the sum stays 2048.
    r.w[3] = 2048 - r.w[0] - r.w[1] - r.w[2];
    return r;
}

// Taps outside the image repeat the edge pixel. With base = 0, tap 0 would be index -1 and becomes
// 0; for a one-pixel source all four taps read index 0.
int cubic_tap(int base, int k, int size) {
    return std::clamp(base - 1 + k, 0, size - 1);
}

// Also reports the extremes of the unsaturated results, so tests can show saturation was exercised.
TestImage bicubic_ref(const TestImage& src, int dw, int dh, int padding, int* lowest = nullptr,
                      int* highest = nullptr) {
    const int channels = src.channels();
    TestImage out(dw, dh, channels, padding);
    // The starting values are the ends of the byte range, so low < 0 or high > 255 afterwards
    // proves that some result really left it.
    int low = 255;
    int high = 0;
    for (int y = 0; y < dh; ++y) {
        const CubicRef ry = cubic_ref(y, src.height(), dh);
        for (int x = 0; x < dw; ++x) {
            const CubicRef rx = cubic_ref(x, src.width(), dw);
            for (int c = 0; c < channels; ++c) {
                int sum = 0;
                for (int ky = 0; ky < 4; ++ky) {
                    const int sy = cubic_tap(ry.base, ky, src.height());
                    int h = 0;
                    for (int kx = 0; kx < 4; ++kx) {
                        h += rx.w[kx] * src.at(cubic_tap(rx.base, kx, src.width()), sy, c);
                    }
                    // The shift acts on a signed sum and rounds negative values down: -1 >> 4 is
                    // -1, whereas -1 / 16 would be 0. Replacing it by a division would change
                    // results.
                    sum += ry.w[ky] * (h >> 4);
                }
                const int value = sum >> 18;
                low = std::min(low, value);
                high = std::max(high, value);
                // Unlike the bilinear case, negative weights let value leave 0..255, and a plain
                // cast would wrap -1 to 255.
                out.at(x, y, c) = static_cast<uint8_t>(std::clamp(value, 0, 255));
            }
        }
    }
    if (lowest != nullptr) {
        *lowest = low;
    }
    if (highest != nullptr) {
        *highest = high;
    }
    return out;
}

TestImage nearest_ref(const TestImage& src, int dw, int dh, int padding) {
    TestImage out(dw, dh, src.channels(), padding);
    for (int y = 0; y < dh; ++y) {
        // Taking the floor of a coordinate that already has 0.5 subtracted favours the lower
        // pixel. The first indices can give -1 when enlarging, which the clamp turns into 0.
        const int sy = std::clamp(static_cast<int>(std::floor(nearest_coordinate(y, src.height(), dh))), 0,
                                  src.height() - 1);
        for (int x = 0; x < dw; ++x) {
            const int sx = std::clamp(static_cast<int>(std::floor(nearest_coordinate(x, src.width(), dw))), 0,
                                      src.width() - 1);
            for (int c = 0; c < src.channels(); ++c) {
                out.at(x, y, c) = src.at(sx, sy, c);
            }
        }
    }
    return out;
}

// ---------------------------------------------------------------------------------------------------------
// The byte routines behind one signature, with what the reference needs to know about each.

using ByteResize = std::function<void(const uint8_t*, uint8_t*, int, int, int, int, int, int)>;

enum class Kind { Bilinear, Bicubic, Nearest };

// One table entry. The order list needs out_channels elements, each a valid input channel, because
// bilinear_ref indexes it once per output channel.
struct Routine {
    std::string name;
    Kind kind;
    int in_channels;
    int out_channels;
    std::vector<int> order; // input channel of each output channel
    ByteResize run;
};

std::vector<Routine> byte_routines() {
    using namespace TESSELO;
    // Binds the trailing mode argument so that four-channel routines fit ByteResize. The inner
    // lambda captures by value because it outlives this call.
    auto with_mode = [](auto fn, int mode) {
        return [fn, mode](const uint8_t* s, uint8_t* d, int sw, int sh, int ss, int dw, int dh, int ds) {
            fn(s, d, sw, sh, ss, dw, dh, ds, mode);
        };
    };
    return {
        {"bilinear_c1", Kind::Bilinear, 1, 1, {0}, resize_bilinear_c1},
        {"bilinear_c3", Kind::Bilinear, 3, 3, {0, 1, 2}, resize_bilinear_c3},
        {"bilinear_c4 mode 0", Kind::Bilinear, 4, 4, {0, 1, 2, 3}, with_mode(resize_bilinear_c4, 0)},
        {"bilinear_c4 mode 1", Kind::Bilinear, 4, 4, {2, 1, 0, 3}, with_mode(resize_bilinear_c4, 1)},
        {"bilinear_c4 mode 2", Kind::Bilinear, 4, 4, {0, 1, 2, 3}, with_mode(resize_bilinear_c4, 2)},
        {"bilinear_c4_to_c3 mode 0", Kind::Bilinear, 4, 3, {0, 1, 2}, with_mode(resize_bilinear_c4_to_c3, 0)},
        {"bilinear_c4_to_c3 mode 1", Kind::Bilinear, 4, 3, {2, 1, 0}, with_mode(resize_bilinear_c4_to_c3, 1)},
        {"bilinear_c4_to_c3 mode -1",
         Kind::Bilinear,
         4,
         3,
         {0, 1, 2},
         with_mode(resize_bilinear_c4_to_c3, -1)},
        {"bicubic_c1", Kind::Bicubic, 1, 1, {0}, resize_bicubic_c1},
        {"bicubic_c3", Kind::Bicubic, 3, 3, {0, 1, 2}, resize_bicubic_c3},
        {"nn_c1", Kind::Nearest, 1, 1, {0}, resize_nn_c1},
        {"nn_c3", Kind::Nearest, 3, 3, {0, 1, 2}, resize_nn_c3},
    };
}

// Only the bilinear reference takes a channel order, so a bicubic or nearest entry must have equal
// channel counts and the identity order.
TestImage reference(const Routine& r, const TestImage& src, int dw, int dh, int padding) {
    switch (r.kind) {
    case Kind::Bilinear:
        return bilinear_ref(src, r.out_channels, r.order, dw, dh, padding);
    case Kind::Bicubic:
        return bicubic_ref(src, dw, dh, padding);
    case Kind::Nearest:
        return nearest_ref(src, dw, dh, padding);
    }
    return TestImage(0, 0, 1);
}

// Calls the routine with the strides of both images, so padded rows are passed on correctly.
TestImage run(const Routine& r, const TestImage& src, int dw, int dh, int padding) {
    TestImage out(dw, dh, r.out_channels, padding, 0x5A);
    r.run(src.data(), out.data(), src.width(), src.height(), src.stride(), dw, dh, out.stride());
    return out;
}

// Source size first, then destination: {2, 9, 37, 1} resizes 2x9 to 37x1.
struct SizeCase {
    int sw, sh, dw, dh;
};

// Up and down by whole and odd factors, unchanged sizes (where single-precision rounding matters),
// single rows and columns, sizes below and around the groups of four and the vector blocks of sixteen.
const SizeCase kSizes[] = {
    {2, 2, 1, 1},      {2, 2, 4, 4},      {7, 7, 7, 7},    {25, 25, 25, 25}, {3, 5, 11, 13},
    {13, 11, 5, 3},    {2, 9, 37, 1},     {9, 2, 1, 37},   {64, 48, 32, 24}, {33, 17, 67, 35},
    {100, 3, 7, 50},   {5, 100, 50, 7},   {301, 7, 3, 19}, {17, 31, 16, 16}, {16, 16, 17, 33},
    {40, 30, 123, 91}, {123, 91, 40, 30}, {8, 8, 1, 9},    {1, 1, 5, 3},     {1, 6, 4, 9},
    {6, 1, 9, 4},      {3, 3, 2, 2},
};

TEST(Resize, MatchesNaiveReferenceOnTableOfSizes) {
    // The seed advances with every case, giving each its own image while keeping failures
    // reproducible.
    uint32_t seed = 1;
    for (const Routine& r : byte_routines()) {
        for (const SizeCase& size : kSizes) {
            // The first pair has tightly packed rows. The second uses different paddings for
            // source and destination, so mixing up the two strides would show.
            for (const auto& [src_padding, dst_padding] : {std::pair{0, 0}, std::pair{5, 7}}) {
                SCOPED_TRACE(r.name + " " + std::to_string(size.sw) + "x" + std::to_string(size.sh) + " -> " +
                             std::to_string(size.dw) + "x" + std::to_string(size.dh) + " padding " +
                             std::to_string(src_padding) + "/" + std::to_string(dst_padding));
                const TestImage src = TestImage::random(size.sw, size.sh, r.in_channels, seed++, src_padding);
                const TestImage expected = reference(r, src, size.dw, size.dh, dst_padding);
                const TestImage actual = run(r, src, size.dw, size.dh, dst_padding);
                EXPECT_EQ(actual.packed(), expected.packed());
                EXPECT_TRUE(actual.padding_intact());
            }
        }
    }
}

TEST(Resize, EmptyDestinationWritesNothing) {
    const TestImage src = TestImage::random(6, 5, 4, 42);
    for (const Routine& r : byte_routines()) {
        for (const auto& [dw, dh] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{0, 0}}) {
            SCOPED_TRACE(r.name + " " + std::to_string(dw) + "x" + std::to_string(dh));
            // The destination is a 4x4 buffer that the call is told has the width or height 0.
            std::vector<uint8_t> dst(4 * 4 * 4, 0x77);
            // The source stride follows the routine's channel count, not the image's four
            // channels. Narrower routines just read a smaller part of the same buffer.
            r.run(src.data(), dst.data(), src.width(), src.height(), src.width() * r.in_channels, dw, dh,
                  4 * r.out_channels);
            EXPECT_TRUE(std::all_of(dst.begin(), dst.end(), [](uint8_t b) { return b == 0x77; }));
        }
    }
}

TEST(Resize, UnchangedSizeIsNotAlwaysACopy) {
    // 7 to 7 columns: columns 0..3 use the exact ratio form and copy; column 5 gets the weights (2047, 1).
    TestImage src(7, 2, 1);
    for (int y = 0; y < 2; ++y) {
        const uint8_t row[7] = {10, 20, 30, 40, 50, 255, 0};
        std::memcpy(src.row(y), row, 7);
    }
    TestImage dst(7, 2, 1);
    TESSELO::resize_bilinear_c1(src.data(), dst.data(), 7, 2, 7, 7, 2, 7);
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(dst.at(x, 0), src.at(x, 0)) << "column " << x;
    }
    // Column 5 blends 255 with the 0 beside it: 2047 * 255 >> 4 = 32624, and 2048 * 32624 >> 18 =
    // 254. A plain copy would give 255.
    EXPECT_EQ(dst.at(5, 0), 254);
    EXPECT_EQ(dst.at(5, 1), 254);

    // 25 to 25 columns, nearest: destination column 1 takes source column 0.
    TestImage ramp(25, 1, 1);
    for (int x = 0; x < 25; ++x) {
        ramp.at(x, 0) = static_cast<uint8_t>(10 * x);
    }
    TestImage out(25, 1, 1);
    TESSELO::resize_nn_c1(ramp.data(), out.data(), 25, 1, 25, 25, 1, 25);
    // 1.5 * 25 = 37.5 times the float 1/25, which is slightly too small, minus 0.5 lands just
    // below 1, so the floor is 0. A copy would give 10.
    EXPECT_EQ(out.at(1, 0), 0);
    EXPECT_EQ(out.at(0, 0), 0);
}

TEST(Resize, BilinearExactValues) {
    // Two identical rows 0, 255 widened to four columns.
    const uint8_t row2[4] = {0, 255, 0, 255};
    uint8_t wide[8] = {};
    TESSELO::resize_bilinear_c1(row2, wide, 2, 2, 2, 4, 2, 4);
    for (int y = 0; y < 2; ++y) {
        // Column 1 has s = 0.25 and weights 1536 and 512: 512 * 255 >> 4 = 8160, then 2048 * 8160
        // >> 18 = 63, cut from 63.75. Column 2 is cut from 191.25 to 191.
        EXPECT_EQ(std::vector<int>(wide + 4 * y, wide + 4 * y + 4), (std::vector<int>{0, 63, 191, 255}));
    }
    // Halving a 2x2 block 0, 255 / 0, 255 truncates to 127.
    uint8_t half = 0;
    TESSELO::resize_bilinear_c1(row2, &half, 2, 2, 2, 1, 1, 1);
    EXPECT_EQ(half, 127);
}

TEST(Resize, NearestPicksSourceColumns) {
    const uint8_t two[2] = {11, 22};
    uint8_t four[4] = {};
    TESSELO::resize_nn_c1(two, four, 2, 1, 2, 4, 1, 4);
    // The coordinates are -0.25, 0.25, 0.75 and 1.25, so only the last column reaches source pixel
    // 1. Rounding to the closest centre would have given 22 in column 2 as well.
    EXPECT_EQ(std::vector<int>(four, four + 4), (std::vector<int>{11, 11, 11, 22}));

    const uint8_t src4[4] = {1, 2, 3, 4};
    uint8_t dst2[2] = {};
    TESSELO::resize_nn_c1(src4, dst2, 4, 1, 4, 2, 1, 2);
    // The coordinates are 0.5 and 2.5, whose floors select source columns 0 and 2.
    EXPECT_EQ(std::vector<int>(dst2, dst2 + 2), (std::vector<int>{1, 3}));
}

TEST(Resize, ChannelOrderOfFourChannelRoutines) {
    // All pixels are equal and the weights sum to 2048, so interpolation returns the same values
    // and only the channel order can affect the result.
    TestImage src(3, 3, 4);
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const uint8_t pixel[4] = {10, 20, 30, 40};
            std::memcpy(&src.at(x, y), pixel, 4);
        }
    }
    struct Case {
        int mode;
        std::vector<int> c3;
        std::vector<int> c4;
    };
    // Mode 1 swaps channels 0 and 2 and leaves channel 3 in place. Mode 5 stands for other values,
    // which are expected to keep the input order.
    const Case cases[] = {
        {0, {10, 20, 30}, {10, 20, 30, 40}},
        {1, {30, 20, 10}, {30, 20, 10, 40}},
        {5, {10, 20, 30}, {10, 20, 30, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        // Width 5 covers a full group of four plus one remaining column, while the 2x2 output
        // below has remaining columns only.
        TestImage out3(5, 4, 3);
        TESSELO::resize_bilinear_c4_to_c3(src.data(), out3.data(), 3, 3, src.stride(), 5, 4, out3.stride(),
                                          c.mode);
        TestImage out4(2, 2, 4);
        TESSELO::resize_bilinear_c4(src.data(), out4.data(), 3, 3, src.stride(), 2, 2, out4.stride(), c.mode);
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 5; ++x) {
                EXPECT_EQ(std::vector<int>(&out3.at(x, y), &out3.at(x, y) + 3), c.c3);
            }
        }
        for (int y = 0; y < 2; ++y) {
            for (int x = 0; x < 2; ++x) {
                EXPECT_EQ(std::vector<int>(&out4.at(x, y), &out4.at(x, y) + 4), c.c4);
            }
        }
    }
}

TEST(Resize, WideningEndsOnTheLastSourcePixel) {
    // The source buffer holds exactly its pixels, so any read past the last one is caught by the sanitizers.
    for (const Routine& r : byte_routines()) {
        SCOPED_TRACE(r.name);
        const TestImage src = TestImage::random(3, 4, r.in_channels, 9);
        const TestImage out = run(r, src, 29, 31, 0);
        for (int c = 0; c < r.out_channels; ++c) {
            // The last centre maps to x = 28.5 * 3 / 29 - 0.5, about 2.45, and y about 3.44. Both
            // lie past the last source centre, so all three kinds must return that pixel
            // unblended.
            EXPECT_EQ(out.at(28, 30, c), src.at(2, 3, r.order[c]));
        }
    }
}

TEST(Resize, BicubicSaturatesInsteadOfWrapping) {
    // Isolated bright pixels on black and dark pixels on white: the kernel's negative lobes push some
    // sums below 0 and above 255.
    for (int channels : {1, 3}) {
        SCOPED_TRACE(channels);
        TestImage src(12, 10, channels);
        for (int y = 0; y < src.height(); ++y) {
            for (int x = 0; x < src.width(); ++x) {
                const bool white_half = x >= 6;
                const bool spot = (x % 3 == 1) && (y % 3 == 1);
                for (int c = 0; c < channels; ++c) {
                    // The inequality acts as an exclusive or: a spot inverts its background, white
                    // on the black half and black on the white half.
                    src.at(x, y, c) = static_cast<uint8_t>(white_half != spot ? 255 : 0);
                }
            }
        }
        int lowest = 0;
        int highest = 0;
        const TestImage expected = bicubic_ref(src, 67, 53, 0, &lowest, &highest);
        // Without these two checks the comparison could pass on data that never leaves 0..255 and
        // would say nothing about saturation.
        ASSERT_LT(lowest, 0);
        ASSERT_GT(highest, 255);
        TestImage actual(67, 53, channels);
        auto fn = channels == 1 ? TESSELO::resize_bicubic_c1 : TESSELO::resize_bicubic_c3;
        fn(src.data(), actual.data(), src.width(), src.height(), src.stride(), 67, 53, actual.stride());
        EXPECT_EQ(actual.packed(), expected.packed());
    }
}

TEST(Resize, BicubicOnSourcePixelsCopies) {
    // 8 to 8: every entry uses the exact ratio form, so each centre falls on a source pixel and is copied.
    const TestImage src = TestImage::random(8, 8, 3, 77);
    // The ratio is exactly 1, so t is 0, or 1 for the last pixel. Either way a single tap has
    // weight 2048, and 2048 * v >> 4, times 2048, >> 18 gives v back.
    TestImage out(8, 8, 3);
    TESSELO::resize_bicubic_c3(src.data(), out.data(), 8, 8, src.stride(), 8, 8, out.stride());
    EXPECT_EQ(out.packed(), src.packed());
}

// ---------------------------------------------------------------------------------------------------------
// Float bilinear.

std::vector<float> bilinear_float_ref(const std::vector<float>& src, int sw, int sh, int ss, int dw, int dh,
                                      int ds) {
    // Strides here count floats, not bytes. Elements between dw and ds are never written and keep
    // -1, matching how the test fills its own output.
    std::vector<float> out(static_cast<size_t>(dh) * ds, -1.0f);
    for (int y = 0; y < dh; ++y) {
        const LinearRef ry = linear_ref(y, sh, dh);
        for (int x = 0; x < dw; ++x) {
            const LinearRef rx = linear_ref(x, sw, dw);
            auto at = [&](int sx, int sy) { return src[static_cast<size_t>(sy) * ss + sx]; };
            // The first product is rounded on its own, and the second is fused with the addition.
            // Swapping the roles of the taps or using plain arithmetic can change the last bit,
            // which the test would report.
            const float top = std::fma(at(rx.second, ry.first), rx.t, at(rx.first, ry.first) * (1.0f - rx.t));
            const float bottom =
                std::fma(at(rx.second, ry.second), rx.t, at(rx.first, ry.second) * (1.0f - rx.t));
            out[static_cast<size_t>(y) * ds + x] = std::fma(bottom, ry.t, top * (1.0f - ry.t));
        }
    }
    return out;
}

TEST(Resize, FloatBilinearMatchesNaiveReference) {
    uint32_t seed = 100;
    for (const SizeCase& size : kSizes) {
        for (int padding : {0, 3}) {
            SCOPED_TRACE(std::to_string(size.sw) + "x" + std::to_string(size.sh) + " -> " +
                         std::to_string(size.dw) + "x" + std::to_string(size.dh) + " padding " +
                         std::to_string(padding));
            const int ss = size.sw + padding;
            const int ds = size.dw + padding;
            const std::vector<float> src =
                tesselo_test::random_floats(static_cast<size_t>(size.sh) * ss, seed++, -3.0f, 300.0f);
            std::vector<float> actual(static_cast<size_t>(size.dh) * ds, -1.0f);
            TESSELO::resize_bilinear_c1_float(src.data(), actual.data(), size.sw, size.sh, ss, size.dw,
                                              size.dh, ds);
            const std::vector<float> expected =
                bilinear_float_ref(src, size.sw, size.sh, ss, size.dw, size.dh, ds);
            // The memcmp below reads the same number of bytes from both vectors, so a size
            // mismatch has to stop the test first.
            ASSERT_EQ(actual.size(), expected.size());
            // Bit for bit; padding floats must still hold -1.
            EXPECT_EQ(0, std::memcmp(actual.data(), expected.data(), actual.size() * sizeof(float)));
        }
    }
}

TEST(Resize, FloatBilinearExactValues) {
    const float src[4] = {0.0f, 1.0f, 0.0f, 1.0f};
    float out[8] = {};
    TESSELO::resize_bilinear_c1_float(src, out, 2, 2, 2, 4, 2, 4);
    for (int y = 0; y < 2; ++y) {
        // The weights 0.25 and 0.75 are exact in binary, so comparing floats for equality is sound
        // here.
        EXPECT_EQ(std::vector<float>(out + 4 * y, out + 4 * y + 4),
                  (std::vector<float>{0.0f, 0.25f, 0.75f, 1.0f}));
    }
    // No clamping: values outside 0..255 pass through.
    const float wild[4] = {-1000.0f, 5000.0f, -1000.0f, 5000.0f};
    float mid = 0.0f;
    TESSELO::resize_bilinear_c1_float(wild, &mid, 2, 2, 2, 1, 1, 1);
    // The centre of the block has t = 0.5 on both axes: -1000 * 0.5 + 5000 * 0.5 = 2000 in each
    // row, and blending equal rows keeps it.
    EXPECT_EQ(mid, 2000.0f);
}

} // namespace
