/*
 * Checks the Lab conversions in both directions against three kinds of expectation: a few fixed
 * colours, the colour formulas worked out in double precision, and an integer rewrite of the
 * per-pixel steps. The formula checks bound the error of the exact conversion, the fast forward
 * conversion and the lookup tables. The integer rewrite then reads those same tables, so the fast
 * drivers can be held to exact equality over three- and four-byte pixels, both channel orders,
 * masks and row padding. The last tests cover null tables, the top of the inverse range and empty
 * images.
 */
#include <tesselo/lab.h>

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
using Triple = std::array<uint8_t, 3>;

// Holds a caller's pair of forward tables, filled on construction. gamma turns a channel byte into
// linear light in units of 1/1024. cube_root is indexed by X, Y or Z in the same units; the
// largest index reference_forward() forms with these tables is 1115, for the Z of white, so 1500
// entries leave room.
struct ForwardTables {
    std::vector<int32_t> gamma = std::vector<int32_t>(256);
    std::vector<int32_t> cube_root = std::vector<int32_t>(1500);
    ForwardTables() { TESSELO::init_rgb_to_lab_fast(gamma.data(), cube_root.data()); }
};

// Holds the four inverse tables. y is indexed by the L byte alone; x and z need a second byte as
// well, so they have 256 * 256 entries indexed by L * 256 + a and L * 256 + b. inverse_gamma takes
// a 12-bit linear value, hence 4096 entries.
struct InverseTables {
    std::vector<int32_t> y = std::vector<int32_t>(256);
    std::vector<int32_t> x = std::vector<int32_t>(65536);
    std::vector<int32_t> z = std::vector<int32_t>(65536);
    std::vector<uint16_t> inverse_gamma = std::vector<uint16_t>(4096);
    InverseTables() { TESSELO::init_lab_to_rgb_fast(y.data(), x.data(), z.data(), inverse_gamma.data()); }
};

Triple exact(Triple rgb) {
    Triple lab{};
    TESSELO::rgb_to_lab(rgb.data(), lab.data(), 1, 1);
    return lab;
}

Triple fast(Triple rgb) {
    Triple lab{};
    TESSELO::rgb_to_lab_fast(rgb.data(), lab.data(), 1, 1, nullptr, nullptr, 1);
    return lab;
}

Triple fast_inverse(Triple lab) {
    Triple rgb{};
    // The mask must be non-zero here: a masked-out pixel keeps its old bytes, and the result would
    // stay 0, 0, 0.
    const uint8_t mask = 1;
    TESSELO::lab_to_rgb_fast(lab.data(), rgb.data(), 1, 1, &mask, nullptr, nullptr, nullptr, nullptr, 1);
    return rgb;
}

// A lattice through the colour cube as one contiguous RGB image of kSide * kSide x kSide pixels: every
// channel takes each of the dark values 0..15 (where the curves are steepest), every fifth value above,
// and 255: over a quarter of a million colours, so the whole-cube checks stay quick in sanitizer builds.
std::vector<uint8_t> channel_values() {
    std::vector<uint8_t> values;
    for (int v = 0; v < 16; ++v) {
        values.push_back(static_cast<uint8_t>(v));
    }
    // Gives 48 values, 16, 21 and so on up to 251. The next step would be 256, so 255 has to be
    // added separately below; with the 16 dark values that makes 65.
    for (int v = 16; v < 255; v += 5) {
        values.push_back(static_cast<uint8_t>(v));
    }
    values.push_back(255);
    return values;
}

const int kSide = static_cast<int>(channel_values().size());

std::vector<uint8_t> lattice_colours() {
    const std::vector<uint8_t> values = channel_values();
    std::vector<uint8_t> rgb;
    rgb.reserve(3 * values.size() * values.size() * values.size());
    // Blue varies fastest, so one image row of 65 * 65 = 4225 pixels holds one red value with
    // every pairing of green and blue. A failing pixel index i splits into positions in
    // channel_values(): red i / 4225, green i % 4225 / 65, blue i % 65.
    for (const uint8_t r : values) {
        for (const uint8_t g : values) {
            for (const uint8_t b : values) {
                rgb.insert(rgb.end(), {r, g, b});
            }
        }
    }
    return rgb;
}

// The sRGB decoding curve, from a byte to linear light in 0..1. Bytes up to 10 fall on the
// straight part: 10 / 255 = 0.0392 is below 0.04045, and 11 / 255 = 0.0431 is above it.
double srgb_to_linear(int c) {
    const double v = c / 255.0;
    return v > 0.04045 ? std::pow((v + 0.055) / 1.055, 2.4) : v / 12.92;
}

// The CIE curve applied to X, Y and Z before they are combined into Lab. The straight part near
// zero gives 16 / 116 at t = 0, which is what makes 116 * f - 16 come out as 0 for black.
double compand(double t) {
    return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0;
}

TEST(Lab, ExactOfKnownColours) {
    EXPECT_EQ(exact({0, 0, 0}), (Triple{0, 128, 128}));
    // a lands just under 128: the white point's X factor is slightly below 1 / 0.950456.
    EXPECT_EQ(exact({255, 255, 255}), (Triple{255, 127, 128}));
    EXPECT_EQ(exact({255, 0, 0}), (Triple{135, 208, 195}));
}

TEST(Lab, FastOfKnownColours) {
    EXPECT_EQ(fast({0, 0, 0}), (Triple{0, 128, 128}));
    // Not divided by the white point, so white is not neutral.
    EXPECT_EQ(fast({255, 255, 255}), (Triple{255, 119, 122}));
    // Worked through the tables: gamma gives 221, the matrix gives X, Y, Z = 210, 221, 241, and
    // 116 * 0.5998 = 69.58 floors to 69, so L = (255 * 69 - 4080) / 100 = 135. For a, 500 *
    // (0.5897 - 0.5998) is about -5.1, which floors to -6 and gives 122.
    EXPECT_EQ(fast({128, 128, 128}), (Triple{135, 122, 124}));
    EXPECT_EQ(fast_inverse({0, 128, 128}), (Triple{0, 0, 0}));
    // X, Y, Z come out as 241, 255, 279. Red reaches inverse-gamma entry 3999, which is 252; green
    // and blue overshoot the table, are clamped to entry 4095 and give 254.
    EXPECT_EQ(fast_inverse({255, 119, 122}), (Triple{252, 254, 254}));
}

// The exact conversion against the CIE definition in double precision (D65 white), truncated like it: single
// precision moves a byte by at most one where the value sits on a whole number. OpenCV's 8-bit path rounds
// where this one truncates and interpolates its gamma tables, so it is only a loose check (within 3).
TEST(Lab, ExactFollowsDefinitionAndStaysNearOpenCv) {
    std::vector<uint8_t> rgb = lattice_colours();
    std::vector<uint8_t> ours(rgb.size());
    TESSELO::rgb_to_lab(rgb.data(), ours.data(), kSide * kSide, kSide);
    // The Mat wraps the bytes of rgb without copying, so rgb must outlive it. Rows come first in
    // this constructor, the reverse of the width, height order used above.
    cv::Mat source(kSide, kSide * kSide, CV_8UC3, rgb.data()), theirs;
    cv::cvtColor(source, theirs, cv::COLOR_RGB2Lab);
    int worst[3] = {}, worst_cv[3] = {};
    for (size_t i = 0; i < rgb.size(); i += 3) {
        const double r = srgb_to_linear(rgb[i]), g = srgb_to_linear(rgb[i + 1]),
                     b = srgb_to_linear(rgb[i + 2]);
        // Dividing X and Z by the white point brings white to nearly 1 on all three axes, so its a
        // and b land near 128.
        const double fx = compand((0.412453 * r + 0.357580 * g + 0.180423 * b) / 0.950456);
        const double fy = compand(0.212671 * r + 0.715160 * g + 0.072169 * b);
        const double fz = compand((0.019334 * r + 0.119193 * g + 0.950227 * b) / 1.088754);
        const double expected[3] = {(116 * fy - 16) * 2.55, 500 * (fx - fy) + 128, 200 * (fy - fz) + 128};
        for (int c = 0; c < 3; ++c) {
            const int truncated = std::clamp(static_cast<int>(expected[c]), 0, 255);
            worst[c] = std::max(worst[c], std::abs(ours[i + c] - truncated));
            worst_cv[c] = std::max(worst_cv[c], std::abs(ours[i + c] - theirs.data[i + c]));
        }
    }
    for (int c = 0; c < 3; ++c) {
        EXPECT_LE(worst[c], 1) << "channel " << c;
        EXPECT_LE(worst_cv[c], 3) << "channel " << c;
    }
}

TEST(Lab, ExactInPlaceMatchesSeparateBuffers) {
    TestImage rgb = TestImage::random(50, 7, 3, 5);
    TestImage separate(50, 7, 3);
    TESSELO::rgb_to_lab(rgb.data(), separate.data(), 50, 7);
    TESSELO::rgb_to_lab(rgb.data(), rgb.data(), 50, 7);
    EXPECT_EQ(rgb, separate);
}

// The fast forward conversion against the same unnormalised definition in double precision, on the lattice
// of colours. It rounds L to whole units before scaling (up to 2.55 byte levels on its own) and quantises
// linear light to 1/1024, which moves dark colours, where the cube root is steep, by a few more levels; a
// wrong matrix entry or table would move them by tens.
TEST(Lab, FastForwardFollowsItsDefinition) {
    const std::vector<uint8_t> rgb = lattice_colours();
    std::vector<uint8_t> ours(rgb.size());
    TESSELO::rgb_to_lab_fast(rgb.data(), ours.data(), kSide * kSide, kSide, nullptr, nullptr, 0);
    const double tolerance[3] = {7, 6, 4};
    for (size_t i = 0; i < rgb.size(); i += 3) {
        const double r = srgb_to_linear(rgb[i]), g = srgb_to_linear(rgb[i + 1]),
                     b = srgb_to_linear(rgb[i + 2]);
        const double fx = compand(0.412453 * r + 0.357580 * g + 0.180423 * b);
        const double fy = compand(0.212671 * r + 0.715160 * g + 0.072169 * b);
        const double fz = compand(0.019334 * r + 0.119193 * g + 0.950227 * b);
        const double expected[3] = {(116 * fy - 16) * 2.55, 500 * (fx - fy) + 128, 200 * (fy - fz) + 128};
        for (int c = 0; c < 3; ++c) {
            ASSERT_LE(std::abs(ours[i + c] - std::clamp(expected[c], 0.0, 255.0)), tolerance[c])
                << "colour " << i / 3 << " channel " << c;
        }
    }
}

// Each table entry against its definition in double precision: single precision may move one by a unit.
TEST(Lab, TablesFollowTheirDefinitions) {
    const ForwardTables forward;
    const InverseTables inverse;
    const auto near = [](double actual, double expected) { return std::abs(actual - expected) <= 1.0; };
    for (int i = 0; i < 256; ++i) {
        EXPECT_TRUE(near(forward.gamma[i], std::floor(srgb_to_linear(i) * 1024))) << "gamma " << i;
    }
    EXPECT_EQ(forward.gamma[0], 0);
    EXPECT_EQ(forward.gamma[255], 1024);
    for (int i = 0; i < 1500; ++i) {
        const double t = i / 1024.0;
        // The switch at 10 is the 0.008856 limit in table units: 9 / 1024 = 0.00879 lies below it
        // and 10 / 1024 = 0.00977 above. The straight part is truncated and the cube root rounded,
        // both as fixed point with 20 fraction bits.
        const double f = i < 10 ? 7.787 * t + 16.0 / 116.0 : std::cbrt(t);
        EXPECT_TRUE(near(forward.cube_root[i], std::floor(f * 1048576 + (i < 10 ? 0 : 0.5))))
            << "cube root " << i;
    }
    // Undoes compand(): 0.206896 is the cube root of 0.008856. For t below 16 / 116 the result is
    // negative, so the x and z tables need signed entries; L = 0 with a = 0 gives -0.256 / 7.787 *
    // 255 + 0.5 = -7.88, expected as -7.
    const auto g = [](double t) { return t > 0.206896 ? t * t * t : (t - 16.0 / 116.0) / 7.787; };
    for (int l = 0; l < 256; ++l) {
        const double fy = (l / 2.55 + 16) / 116;
        const double y = fy > 0.206896 ? fy * fy * fy : l / 2.55 / 903.3;
        EXPECT_TRUE(near(inverse.y[l], std::trunc(y * 255 + 0.5))) << "Y " << l;
        for (int c = 0; c < 256; ++c) {
            ASSERT_TRUE(near(inverse.x[l * 256 + c], std::trunc(g(fy + (c - 128) / 500.0) * 255 + 0.5)))
                << "X " << l << "," << c;
            ASSERT_TRUE(near(inverse.z[l * 256 + c], std::trunc(g(fy - (c - 128) / 200.0) * 255 + 0.5)))
                << "Z " << l << "," << c;
        }
    }
    for (int i = 0; i < 4096; ++i) {
        const double x = i / 4096.0;
        const double v = x > 0.0031308 ? 1.055 * std::pow(x, 1 / 2.4) - 0.055 : 12.92 * x;
        EXPECT_TRUE(near(inverse.inverse_gamma[i], std::floor(v * 255))) << "inverse gamma " << i;
    }
    // Pinned exactly, as near() would also let 255 through. The last input is 4095 / 4096, whose
    // encoded value 0.99989 * 255 = 254.97 floors to 254.
    EXPECT_EQ(*std::max_element(inverse.inverse_gamma.begin(), inverse.inverse_gamma.end()), 254);
}

// The per-pixel steps written out from their definition over the library's own tables.
Triple reference_forward(const ForwardTables& t, int red, int green, int blue) {
    const int r = t.gamma[red], g = t.gamma[green], b = t.gamma[blue];
    // The factors are the RGB to XYZ matrix times 2^20, and adding 524288, half of 2^20, rounds
    // the shift to the nearest unit of 1/1024. The largest sum, 1141640 * 1024 for the Z of white,
    // is about 1.17e9 and still fits an int.
    const int x = (432488 * r + 374949 * g + 189187 * b + 524288) >> 20;
    const int y = (223001 * r + 749899 * g + 75674 * b + 524288) >> 20;
    const int z = (20273 * r + 124982 * g + 996385 * b + 524288) >> 20;
    const int fx = t.cube_root[x], fy = t.cube_root[y], fz = t.cube_root[z];
    // The result is 116 * f in whole units with the 16 not yet taken off. For black, 116 * 144631
    // is 20 short of 16 * 2^20; the added 512 tips it over, so the shift gives 16.
    const int lightness = (116 * fy + 512) >> 20;
    const auto clamp = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
    // 4080 is 255 * 16, so the offset of 16 is removed and the 2.55 scale applied in one step; 116
    // gives 25500 / 100 = 255. A negative difference is floored by the shift, so -3.5 becomes -4,
    // and clamping comes after the 128 is added.
    return {clamp((255 * lightness - 4080) / 100), clamp(((500 * (fx - fy) + 512) >> 20) + 128),
            clamp(((200 * (fy - fz) + 512) >> 20) + 128)};
}

Triple reference_inverse(const InverseTables& t, const uint8_t* lab) {
    const int x = t.x[lab[0] * 256 + lab[1]], y = t.y[lab[0]], z = t.z[lab[0] * 256 + lab[2]];
    // Shifting by 6 turns full light, 255 * 1024, into 4080, close to the top of the 12-bit table.
    // Some Lab values give a negative sum or one past 4095, so the clamp is what keeps the index
    // inside the table.
    const auto out = [&](int v) {
        return static_cast<uint8_t>(t.inverse_gamma[std::clamp(v >> 6, 0, 4095)]);
    };
    return {out(3318 * x - 1574 * y - 510 * z), out(-992 * x + 1921 * y + 42 * z),
            out(57 * x - 209 * y + 1082 * z)};
}

struct Shape {
    int width;
    int height;
};

const Shape kShapes[] = {{1, 1}, {7, 3}, {33, 10}, {64, 17}};

TEST(Lab, FastDriversMatchTheirDefinition) {
    const ForwardTables forward;
    const InverseTables inverse;
    for (const Shape shape : kShapes) {
        const int w = shape.width, h = shape.height;
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        TestImage rgb = TestImage::random(w, h, 3, 100 + w);
        TestImage lab(w, h, 3);
        TESSELO::rgb_to_lab_fast(rgb.data(), lab.data(), w, h, forward.gamma.data(), forward.cube_root.data(),
                                 2);
        TestImage rgba = TestImage::random(w, h, 4, 200 + w, 3);
        TestImage lab_of_rgba(w, h, 3), lab_of_bgra(w, h, 3);
        // The same bytes are converted twice: order 0 takes byte 0 as red, order 1 takes byte 2.
        // The stride is passed because these rows carry padding.
        TESSELO::rgb_to_lab_c4_c3(rgba.data(), lab_of_rgba.data(), w, h, rgba.stride(), 0,
                                  forward.gamma.data(), forward.cube_root.data(), 2);
        TESSELO::rgb_to_lab_c4_c3(rgba.data(), lab_of_bgra.data(), w, h, rgba.stride(), 1,
                                  forward.gamma.data(), forward.cube_root.data(), 2);

        TestImage any_lab = TestImage::random(w, h, 3, 300 + w);
        TestImage mask = TestImage::random_mask(w, h, 400 + w, 60);
        TestImage masked = TestImage::random(w, h, 3, 500 + w);
        // The destination starts as noise and is copied beforehand, so a masked-out pixel can be
        // shown to keep its bytes rather than be zeroed.
        const TestImage before = masked;
        TESSELO::lab_to_rgb_fast(any_lab.data(), masked.data(), w, h, mask.data(), inverse.y.data(),
                                 inverse.x.data(), inverse.z.data(), inverse.inverse_gamma.data(), 2);
        TestImage four = TestImage::random(w, h, 4, 600 + w, 5);
        TestImage four_swapped = four;
        const TestImage four_before = four;
        TESSELO::lab_to_rgb_c3_c4(any_lab.data(), four.data(), w, h, four.stride(), 0, inverse.y.data(),
                                  inverse.x.data(), inverse.z.data(), inverse.inverse_gamma.data(), 2);
        TESSELO::lab_to_rgb_c3_c4(any_lab.data(), four_swapped.data(), w, h, four_swapped.stride(), 1,
                                  inverse.y.data(), inverse.x.data(), inverse.z.data(),
                                  inverse.inverse_gamma.data(), 2);

        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const Triple expected =
                    reference_forward(forward, rgb.at(x, y, 0), rgb.at(x, y, 1), rgb.at(x, y, 2));
                ASSERT_EQ((Triple{lab.at(x, y, 0), lab.at(x, y, 1), lab.at(x, y, 2)}), expected);
                const Triple of_rgba =
                    reference_forward(forward, rgba.at(x, y, 0), rgba.at(x, y, 1), rgba.at(x, y, 2));
                const Triple of_bgra =
                    reference_forward(forward, rgba.at(x, y, 2), rgba.at(x, y, 1), rgba.at(x, y, 0));
                ASSERT_EQ((Triple{lab_of_rgba.at(x, y, 0), lab_of_rgba.at(x, y, 1), lab_of_rgba.at(x, y, 2)}),
                          of_rgba);
                ASSERT_EQ((Triple{lab_of_bgra.at(x, y, 0), lab_of_bgra.at(x, y, 1), lab_of_bgra.at(x, y, 2)}),
                          of_bgra);

                const Triple back = reference_inverse(inverse, &any_lab.at(x, y));
                const Triple in_masked{masked.at(x, y, 0), masked.at(x, y, 1), masked.at(x, y, 2)};
                const Triple untouched{before.at(x, y, 0), before.at(x, y, 1), before.at(x, y, 2)};
                ASSERT_EQ(in_masked, mask.at(x, y) != 0 ? back : untouched);
                ASSERT_EQ((Triple{four.at(x, y, 0), four.at(x, y, 1), four.at(x, y, 2)}), back);
                ASSERT_EQ(
                    (Triple{four_swapped.at(x, y, 2), four_swapped.at(x, y, 1), four_swapped.at(x, y, 0)}),
                    back);
                ASSERT_EQ(four.at(x, y, 3), four_before.at(x, y, 3));
                ASSERT_EQ(four_swapped.at(x, y, 3), four_before.at(x, y, 3));
            }
        }
        // The pixel loop cannot see the bytes between rows, so writes past a row's end are caught
        // here.
        EXPECT_TRUE(four.padding_intact());
        EXPECT_TRUE(four_swapped.padding_intact());
    }
}

// Long rows of every kind of colour (the lattice, rows of kSide * kSide pixels, so that blocks of several
// pixels and a tail meet in every row), three and four bytes per pixel in both orders, step for step.
TEST(Lab, FastForwardMatchesItsDefinitionOnTheLattice) {
    const ForwardTables forward;
    const std::vector<uint8_t> rgb = lattice_colours();
    const int width = kSide * kSide;
    std::vector<uint8_t> rgba(rgb.size() / 3 * 4), bgra(rgba.size());
    for (size_t i = 0; i < rgb.size() / 3; ++i) {
        // The product wraps at 256 and, as 7 is odd, runs through every byte value. The alpha thus
        // changes from pixel to pixel, and reading it as a colour would show up.
        const uint8_t alpha = static_cast<uint8_t>(i * 7);
        std::copy_n(&rgb[3 * i], 3, &rgba[4 * i]);
        rgba[4 * i + 3] = alpha;
        bgra[4 * i] = rgb[3 * i + 2];
        bgra[4 * i + 1] = rgb[3 * i + 1];
        bgra[4 * i + 2] = rgb[3 * i];
        bgra[4 * i + 3] = alpha;
    }
    std::vector<uint8_t> of_rgb(rgb.size()), of_rgba(rgb.size()), of_bgra(rgb.size());
    TESSELO::rgb_to_lab_fast(rgb.data(), of_rgb.data(), width, kSide, forward.gamma.data(),
                             forward.cube_root.data(), 3);
    TESSELO::rgb_to_lab_c4_c3(rgba.data(), of_rgba.data(), width, kSide, 4 * width, 0, forward.gamma.data(),
                              forward.cube_root.data(), 3);
    TESSELO::rgb_to_lab_c4_c3(bgra.data(), of_bgra.data(), width, kSide, 4 * width, 1, forward.gamma.data(),
                              forward.cube_root.data(), 3);
    for (size_t i = 0; i < rgb.size(); i += 3) {
        const Triple expected = reference_forward(forward, rgb[i], rgb[i + 1], rgb[i + 2]);
        ASSERT_EQ((Triple{of_rgb[i], of_rgb[i + 1], of_rgb[i + 2]}), expected) << "pixel " << i / 3;
        ASSERT_EQ((Triple{of_rgba[i], of_rgba[i + 1], of_rgba[i + 2]}), expected) << "pixel " << i / 3;
        ASSERT_EQ((Triple{of_bgra[i], of_bgra[i + 1], of_bgra[i + 2]}), expected) << "pixel " << i / 3;
    }
}

// A caller's own gamma table (a straight line here) is the one every path looks up, wide steps included.
TEST(Lab, FastForwardLooksUpTheCallersGammaTable) {
    // The constructor fills both tables and the loop then replaces gamma. 4 * 255 = 1020 stays
    // below the usual 1024, so the cube-root index remains inside its table.
    ForwardTables linear;
    for (int c = 0; c < 256; ++c) {
        linear.gamma[c] = 4 * c;
    }
    const ForwardTables standard;
    const int w = 100, h = 5;
    TestImage rgb = TestImage::random(w, h, 3, 91);
    TestImage lab(w, h, 3), standard_lab(w, h, 3);
    TESSELO::rgb_to_lab_fast(rgb.data(), lab.data(), w, h, linear.gamma.data(), linear.cube_root.data(), 2);
    TESSELO::rgb_to_lab_fast(rgb.data(), standard_lab.data(), w, h, nullptr, nullptr, 2);
    // Confirms that the straight line really changes the result, so the comparison below can tell
    // the caller's table from a built one.
    EXPECT_NE(lab, standard_lab);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            ASSERT_EQ((Triple{lab.at(x, y, 0), lab.at(x, y, 1), lab.at(x, y, 2)}),
                      reference_forward(linear, rgb.at(x, y, 0), rgb.at(x, y, 1), rgb.at(x, y, 2)))
                << x << "," << y;
        }
    }
}

// B, G, R, A pixels in order 1 give what the matching R, G, B pixels give.
TEST(Lab, FourChannelOrderOneMatchesRgb) {
    TestImage rgb = TestImage::random(29, 11, 3, 77);
    TestImage bgra(29, 11, 4, 8, 9);
    for (int y = 0; y < 11; ++y) {
        for (int x = 0; x < 29; ++x) {
            bgra.at(x, y, 0) = rgb.at(x, y, 2);
            bgra.at(x, y, 1) = rgb.at(x, y, 1);
            bgra.at(x, y, 2) = rgb.at(x, y, 0);
        }
    }
    TestImage from_rgb(29, 11, 3), from_bgra(29, 11, 3);
    TESSELO::rgb_to_lab_fast(rgb.data(), from_rgb.data(), 29, 11, nullptr, nullptr, 0);
    TESSELO::rgb_to_lab_c4_c3(bgra.data(), from_bgra.data(), 29, 11, bgra.stride(), 1, nullptr, nullptr, 0);
    EXPECT_EQ(from_rgb, from_bgra);
}

// A call given any null table builds all of its tables itself; given all of them it uses the caller's.
TEST(Lab, NullTablesAreBuiltByTheCall) {
    const ForwardTables forward;
    const InverseTables inverse;
    TestImage rgb = TestImage::random(40, 9, 3, 88);
    TestImage with_tables(40, 9, 3), built(40, 9, 3), half_given(40, 9, 3);
    TESSELO::rgb_to_lab_fast(rgb.data(), with_tables.data(), 40, 9, forward.gamma.data(),
                             forward.cube_root.data(), 1);
    TESSELO::rgb_to_lab_fast(rgb.data(), built.data(), 40, 9, nullptr, nullptr, 1);
    // A wrong gamma table beside a null cube-root table is not used.
    const std::vector<int32_t> wrong_gamma(256, 512);
    // Were it used, 512 for every byte would turn the whole image into one colour.
    TESSELO::rgb_to_lab_fast(rgb.data(), half_given.data(), 40, 9, wrong_gamma.data(), nullptr, 1);
    EXPECT_EQ(built, with_tables);
    EXPECT_EQ(half_given, with_tables);

    TestImage lab = TestImage::random(40, 9, 3, 89);
    const std::vector<uint8_t> mask(40 * 9, 1);
    TestImage back_with(40, 9, 3), back_built(40, 9, 3), back_half(40, 9, 3);
    TESSELO::lab_to_rgb_fast(lab.data(), back_with.data(), 40, 9, mask.data(), inverse.y.data(),
                             inverse.x.data(), inverse.z.data(), inverse.inverse_gamma.data(), 1);
    TESSELO::lab_to_rgb_fast(lab.data(), back_built.data(), 40, 9, mask.data(), nullptr, nullptr, nullptr,
                             nullptr, 1);
    const std::vector<int32_t> wrong_plane(65536, 3);
    // Just the inverse-gamma pointer is null, yet the wrong x and z planes must be ignored too,
    // because a partly given set is rebuilt as a whole.
    TESSELO::lab_to_rgb_fast(lab.data(), back_half.data(), 40, 9, mask.data(), inverse.y.data(),
                             wrong_plane.data(), wrong_plane.data(), nullptr, 1);
    EXPECT_EQ(back_built, back_with);
    EXPECT_EQ(back_half, back_with);
}

// The last inverse-gamma entry is 254, so no Lab triple gives 255.
TEST(Lab, FastInverseNeverReaches255) {
    const std::vector<uint8_t> lab = lattice_colours();
    const std::vector<uint8_t> mask(lab.size() / 3, 1);
    std::vector<uint8_t> rgb(lab.size(), 0);
    TESSELO::lab_to_rgb_fast(lab.data(), rgb.data(), kSide * kSide, kSide, mask.data(), nullptr, nullptr,
                             nullptr, nullptr, 0);
    // Equality also proves that the top entry is reached, which an upper bound alone would not.
    EXPECT_EQ(*std::max_element(rgb.begin(), rgb.end()), 254);
}

TEST(Lab, EmptyImagesConvertNothing) {
    uint8_t src[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    uint8_t dst[12] = {};
    const uint8_t mask[4] = {1, 1, 1, 1};
    // The negative width comes with a positive height, so the pixel count is negative; taken as an
    // unsigned size it would be huge.
    for (const Shape shape : {Shape{0, 1}, Shape{1, 0}, Shape{-2, 3}}) {
        TESSELO::rgb_to_lab(src, dst, shape.width, shape.height);
        TESSELO::rgb_to_lab_fast(src, dst, shape.width, shape.height, nullptr, nullptr, 2);
        TESSELO::rgb_to_lab_c4_c3(src, dst, shape.width, shape.height, 4, 0, nullptr, nullptr, 2);
        TESSELO::lab_to_rgb_fast(src, dst, shape.width, shape.height, mask, nullptr, nullptr, nullptr,
                                 nullptr, 2);
        TESSELO::lab_to_rgb_c3_c4(src, dst, shape.width, shape.height, 4, 0, nullptr, nullptr, nullptr,
                                  nullptr, 2);
    }
    EXPECT_TRUE(std::all_of(std::begin(dst), std::end(dst), [](uint8_t b) { return b == 0; }));
}

} // namespace
