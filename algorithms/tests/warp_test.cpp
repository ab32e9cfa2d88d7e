/*
 * Checks the three bilinear warps and the two alignment routines built on them. The core is a slow
 * reference: a position function maps a destination pixel to a fixed-point source position, and
 * reference_pixel blends the four neighbours there with integer arithmetic. Random warps must
 * match it byte for byte, while OpenCV, which samples on a coarser grid, is matched within a few
 * levels. Small cases with hand-traced numbers pin the borders, singular matrices and size limits.
 * The last tests crop with a similarity and paste the result back, checking feathering, refusals
 * and untouched output.
 */
#include <tesselo/transform.h>
#include <tesselo/warp.h>

#include "support/mask_log_recorder.h"
#include "support/test_image.h"

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

using mask_fixtures::LogRecorder;
using tesselo_test::TestImage;
using Affine = std::array<float, 6>;
using Perspective = std::array<float, 9>;

constexpr int32_t kTransparent = TESSELO::kBorderTransparent;

// ---------------------------------------------------------------------------------------------------------
// Naive reference: every destination pixel on its own, straight from the fixed-point definition, with no
// tables, blocks or vector paths.

int32_t round_half_away(float t) {
    // The cast drops the fraction toward zero, so half is added away from zero first: 2.5 becomes
    // 3 and -2.5 becomes -3. The exact rule matters because results are compared byte for byte.
    return static_cast<int32_t>(t >= 0.0f ? t + 0.5f : t - 0.5f);
}

// A source position in units of 1/1024 pixel. The low ten bits are the blend weight and the rest
// is the pixel index, so 1536 means pixel 1 with a weight of 512 for its neighbour.
struct FixedPos {
    int32_t sxf;
    int32_t syf;
};

FixedPos affine_position(const Affine& m, int x, int y) {
    float d = m[0] * m[4] - m[1] * m[3];
    // A singular matrix gets a factor of 0, which zeroes the four coefficients and sends each
    // destination pixel to source position (0, 0).
    d = d != 0.0f ? 1.0f / d : 0.0f;
    const float a11 = m[4] * d, a12 = -m[1] * d, a21 = -m[3] * d, a22 = m[0] * d;
    const float ry = static_cast<float>(y) - m[5];
    const float fx = static_cast<float>(x * 1024);
    // The matrix maps source to destination, so sampling uses its inverse. The part that depends
    // on x and the part fixed for the row are rounded separately and then added; rounding their
    // sum once could differ by one unit and break the exact match.
    return {round_half_away(fx * a11) + round_half_away((a12 * ry - m[2] * a11) * 1024.0f),
            round_half_away(fx * a21) + round_half_away((a22 * ry - m[2] * a21) * 1024.0f)};
}

FixedPos perspective_position(const Perspective& m, int x, int y) {
    Perspective inv{};
    // The inverse is scaled so that its last entry is 1, which is why the denominator below uses
    // the constant 1.0f instead of inv[8].
    TESSELO::invert_perspective_transform(m.data(), inv.data());
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    // One quotient serves both coordinates. Dividing each numerator on its own would round
    // differently and no longer agree bit for bit.
    const float k = 1024.0f / (inv[6] * fx + (inv[7] * fy + 1.0f));
    return {round_half_away(k * (inv[0] * fx + (inv[1] * fy + inv[2]))),
            round_half_away(k * (inv[3] * fx + (inv[4] * fy + inv[5])))};
}

void reference_pixel(const TestImage& src, FixedPos p, int32_t border_type, uint32_t border_value,
                     uint8_t* out) {
    // The shift rounds down, also for negative positions: -256 gives index -1 and a fraction of
    // 768. The clamp keeps indices in the 16-bit range, which still covers each index of a source
    // with sides up to 32767.
    const int sx = std::clamp(p.sxf >> 10, -32768, 32767), sy = std::clamp(p.syf >> 10, -32768, 32767);
    const int fx = p.sxf & 1023, fy = p.syf & 1023;
    const int w = src.width(), h = src.height(), channels = src.channels();
    if (border_type == kTransparent) {
        // With the transparent type the four neighbours must lie inside the source, even one whose
        // weight would be 0. Otherwise the destination keeps its old bytes.
        if (!(sx >= 0 && sx < w - 1 && sy >= 0 && sy < h - 1)) {
            return;
        }
    } else if (!(sx >= -1 && sx < w && sy >= -1 && sy < h)) {
        // Here none of the four neighbours is inside, so the pixel is plain border colour. Channel
        // c takes byte c of the value, counted from the lowest.
        for (int c = 0; c < channels; ++c) {
            out[c] = static_cast<uint8_t>(border_value >> (8 * c));
        }
        return;
    }
    // Indices from -1 up to the last row or column still touch the image; there the missing
    // neighbours are replaced by the border colour and blended like the rest.
    auto at = [&](int x, int y, int c) -> int {
        if (x >= 0 && x < w && y >= 0 && y < h) {
            return src.at(x, y, c);
        }
        return static_cast<uint8_t>(border_value >> (8 * c));
    };
    for (int c = 0; c < channels; ++c) {
        // Each pair of weights adds up to 1024, and the shifts of 5 and 15 remove the resulting
        // factor of 2^20. A flat area of 200 gives 200 * 1024 >> 5 = 6400, then 6400 * 1024 >> 15
        // = 200. Both shifts truncate, so their order and split are part of the definition.
        const int top = (at(sx, sy, c) * (1024 - fx) + at(sx + 1, sy, c) * fx) >> 5;
        const int bottom = (at(sx, sy + 1, c) * (1024 - fx) + at(sx + 1, sy + 1, c) * fx) >> 5;
        out[c] = static_cast<uint8_t>((top * (1024 - fy) + bottom * fy) >> 15);
    }
}

template <typename Position>
void reference_warp(const TestImage& src, TestImage& dst, Position position, int32_t border_type,
                    uint32_t border_value) {
    for (int y = 0; y < dst.height(); ++y) {
        for (int x = 0; x < dst.width(); ++x) {
            // The position is a callable so that the affine and perspective formulas share this
            // loop. Passing the address of channel 0 lets the pixel routine write the interleaved
            // channels, or leave them alone.
            reference_pixel(src, position(x, y), border_type, border_value, &dst.at(x, y));
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Calls of the three warps with TestImage arguments.

enum class Kind { affine_c1, affine_c4, perspective_c4 };

int channels_of(Kind kind) {
    return kind == Kind::affine_c1 ? 1 : 4;
}

std::string name_of(Kind kind) {
    switch (kind) {
    case Kind::affine_c1:
        return "affine c1";
    case Kind::affine_c4:
        return "affine c4";
    case Kind::perspective_c4:
        return "perspective c4";
    }
    return "";
}

// An affine matrix is widened to a perspective one for the perspective warp.
Perspective widen(const Affine& m) {
    // With a bottom row of 0, 0, 1 the denominator is 1 for each pixel, so the map is the same
    // affine one.
    return {m[0], m[1], m[2], m[3], m[4], m[5], 0, 0, 1};
}

// m is a bare pointer: it must hold six floats for the affine kinds and nine for the perspective
// one.
void run_warp(Kind kind, const TestImage& src, TestImage& dst, const float* m, int32_t border_type,
              uint32_t border_value) {
    switch (kind) {
    case Kind::affine_c1:
        TESSELO::warpaffine_bilinear_c1(src.data(), src.width(), src.height(), src.stride(), dst.data(),
                                        dst.width(), dst.height(), dst.stride(), m, border_type,
                                        border_value);
        break;
    case Kind::affine_c4:
        TESSELO::warpaffine_bilinear_c4(src.data(), src.width(), src.height(), src.stride(), dst.data(),
                                        dst.width(), dst.height(), dst.stride(), m, border_type,
                                        border_value);
        break;
    case Kind::perspective_c4:
        TESSELO::warpperspective_bilinear_c4(src.data(), src.width(), src.height(), src.stride(), dst.data(),
                                             dst.width(), dst.height(), dst.stride(), m, border_type,
                                             border_value);
        break;
    }
}

// Runs the warp of `kind` with an affine matrix (widened for the perspective warp).
void run_affine(Kind kind, const TestImage& src, TestImage& dst, const Affine& m, int32_t border_type,
                uint32_t border_value) {
    if (kind == Kind::perspective_c4) {
        const Perspective p = widen(m);
        run_warp(kind, src, dst, p.data(), border_type, border_value);
    } else {
        run_warp(kind, src, dst, m.data(), border_type, border_value);
    }
}

const Kind kAllKinds[] = {Kind::affine_c1, Kind::affine_c4, Kind::perspective_c4};

// A forward matrix that turns, scales and shears the source about its centre and puts it near the
// destination's centre, offset by up to a third of the destination.
Affine random_affine(std::mt19937& rng, int sw, int sh, int dw, int dh, float max_scale = 2.5f) {
    std::uniform_real_distribution<float> angle(-3.2f, 3.2f), scale(0.3f, max_scale), shear(-0.3f, 0.3f),
        offset(-0.33f, 0.33f);
    // Separate declarators are evaluated in order, so a seed gives the same matrix each time.
    const float th = angle(rng), sx = scale(rng), sy = scale(rng), k = shear(rng);
    const float c = std::cos(th), s = std::sin(th);
    // L = rotation * [sx k; 0 sy]
    const float l0 = c * sx, l1 = c * k - s * sy, l3 = s * sx, l4 = s * k + c * sy;
    const float cx = 0.5f * static_cast<float>(sw), cy = 0.5f * static_cast<float>(sh);
    // The translation is chosen so that the source centre lands on the wanted point: target minus
    // L times centre. With offsets up to 0.33 that point lies between about a third and two thirds
    // of the destination, so a good part of the output usually sees the image.
    const float tx = 0.5f * static_cast<float>(dw) * (1.0f + offset(rng)) - (l0 * cx + l1 * cy);
    const float ty = 0.5f * static_cast<float>(dh) * (1.0f + offset(rng)) - (l3 * cx + l4 * cy);
    return {l0, l1, tx, l3, l4, ty};
}

// The source's corners moved to a jittered quadrilateral inside the destination's neighbourhood.
Perspective random_perspective(std::mt19937& rng, int sw, int sh, int dw, int dh) {
    std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
    const float w = static_cast<float>(sw), h = static_cast<float>(sh);
    const float from[8] = {0, 0, w, 0, w, h, 0, h};
    const float dwf = static_cast<float>(dw), dhf = static_cast<float>(dh);
    // Corner order matches `from`. Each coordinate moves by up to 0.3 of the destination's side,
    // so a left corner stays within -0.3 to 0.3 and a right one within 0.7 to 1.3, and the sides
    // cannot cross over.
    const float to[8] = {dwf * jitter(rng), dhf * jitter(rng),       dwf * (1 + jitter(rng)),
                         dhf * jitter(rng), dwf * (1 + jitter(rng)), dhf * (1 + jitter(rng)),
                         dwf * jitter(rng), dhf * (1 + jitter(rng))};
    Perspective m{};
    // A non-zero return would leave m at zeros and make the test that uses it meaningless, so it
    // is reported here.
    EXPECT_EQ(TESSELO::get_perspective_transform(from, to, m.data()), 0);
    return m;
}

// ---------------------------------------------------------------------------------------------------------
// Exact agreement with the reference

struct Size {
    int sw, sh, dw, dh;
};

// The sizes include a 1 x 1 source, which has no complete set of four neighbours, so the
// transparent type can write nothing there. Odd widths such as 7, 33 and 57 leave remainders for
// code that works in groups of pixels.
const Size kSizes[] = {
    {1, 1, 5, 3},     {2, 2, 9, 9},     {7, 5, 16, 9},      {16, 9, 7, 5},
    {33, 20, 40, 31}, {64, 48, 57, 80}, {120, 90, 100, 75},
};

TEST(Warp, MatchesTheReferenceOnRandomImagesAndMatrices) {
    // The reference treats each type other than the transparent one as a constant border, so 3
    // must give the same result as 0.
    const int32_t border_types[] = {0, kTransparent, 3};
    uint32_t seed = 1;
    for (Kind kind : kAllKinds) {
        const int channels = channels_of(kind);
        for (const Size& size : kSizes) {
            for (int32_t border_type : border_types) {
                // The seed moves on with each trial and is never reset, so no two combinations
                // share an image or a matrix. It is part of the trace, which is enough to repeat a
                // failing case.
                for (int trial = 0; trial < 4; ++trial, ++seed) {
                    SCOPED_TRACE(name_of(kind) + " " + std::to_string(size.sw) + "x" +
                                 std::to_string(size.sh) + " -> " + std::to_string(size.dw) + "x" +
                                 std::to_string(size.dh) + " border " + std::to_string(border_type) +
                                 " seed " + std::to_string(seed));
                    std::mt19937 rng(seed);
                    // Source padding cycles through 0, 1 and 2 bytes, so rows are not aligned and
                    // a routine that ignores the stride reads the wrong samples.
                    const TestImage src = TestImage::random(size.sw, size.sh, channels, seed, trial % 3);
                    // The destination starts random so that untouched pixels show up under the transparent
                    // type.
                    TestImage dst = TestImage::random(size.dw, size.dh, channels, seed + 1000, 1 + trial % 2);
                    // The copy has to be taken before the warp runs: both images start from the
                    // same random bytes, and pixels the reference skips must keep them in dst as
                    // well.
                    TestImage want = dst;
                    const uint32_t border_value = static_cast<uint32_t>(rng());
                    // Odd trials use a real projective matrix, even ones a widened affine matrix.
                    if (kind == Kind::perspective_c4 && trial % 2 == 1) {
                        const Perspective m = random_perspective(rng, size.sw, size.sh, size.dw, size.dh);
                        run_warp(kind, src, dst, m.data(), border_type, border_value);
                        reference_warp(
                            src, want, [&](int x, int y) { return perspective_position(m, x, y); },
                            border_type, border_value);
                    } else {
                        const Affine m = random_affine(rng, size.sw, size.sh, size.dw, size.dh);
                        run_affine(kind, src, dst, m, border_type, border_value);
                        if (kind == Kind::perspective_c4) {
                            // The widened matrix goes through the perspective formula in the
                            // reference too. Its rounding differs from affine_position, so the
                            // affine reference could be off by a unit.
                            const Perspective p = widen(m);
                            reference_warp(
                                src, want, [&](int x, int y) { return perspective_position(p, x, y); },
                                border_type, border_value);
                        } else {
                            reference_warp(
                                src, want, [&](int x, int y) { return affine_position(m, x, y); },
                                border_type, border_value);
                        }
                    }
                    EXPECT_TRUE(dst == want);
                    // Equality ignores the padding, so stray writes past a row need this separate
                    // check.
                    EXPECT_TRUE(dst.padding_intact());
                }
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Fixed cases

TEST(Warp, IdentityCopiesTheSourceExactly) {
    const Affine identity{1, 0, 0, 0, 1, 0};
    for (Kind kind : kAllKinds) {
        for (const Size& size : {Size{1, 1, 1, 1}, Size{9, 4, 9, 4}, Size{37, 21, 37, 21}}) {
            SCOPED_TRACE(name_of(kind) + " " + std::to_string(size.sw));
            const TestImage src = TestImage::random(size.sw, size.sh, channels_of(kind), 4, 3);
            TestImage dst(size.dw, size.dh, channels_of(kind), 2, 0x11);
            // With the identity the fractions are 0. In the last column the right neighbour is
            // border colour, but its weight is 0, so the non-zero border value must not show. The
            // two images have different strides, 3 and 2 spare bytes per row.
            run_affine(kind, src, dst, identity, 0, 0x01020304);
            EXPECT_TRUE(dst == src);
            EXPECT_TRUE(dst.padding_intact());
        }
    }
}

TEST(Warp, IdentityWithTransparentBorderLeavesTheLastRowAndColumn) {
    const Affine identity{1, 0, 0, 0, 1, 0};
    for (Kind kind : kAllKinds) {
        SCOPED_TRACE(name_of(kind));
        const TestImage src = TestImage::random(19, 11, channels_of(kind), 6);
        TestImage dst(19, 11, channels_of(kind), 0, 0x77);
        run_affine(kind, src, dst, identity, kTransparent, 0);
        for (int y = 0; y < 11; ++y) {
            for (int x = 0; x < 19; ++x) {
                for (int c = 0; c < channels_of(kind); ++c) {
                    // At x = 18 the index is 18, which is not below the width minus 1, so the
                    // transparent rule skips it although the neighbour's weight is 0. The last row
                    // goes the same way.
                    const uint8_t want = (x == 18 || y == 10) ? 0x77 : src.at(x, y, c);
                    ASSERT_EQ(dst.at(x, y, c), want) << x << "," << y << " channel " << c;
                }
            }
        }
    }
}

TEST(Warp, HalfPixelShiftTakesTheTruncatedMean) {
    // Source rows alternate pairs (10, 11) and (10, 13); a forward shift right by half a pixel makes every
    // destination pixel x >= 1 the mean of source pixels x - 1 and x.
    const Affine half{1, 0, 0.5f, 0, 1, 0};
    for (Kind kind : kAllKinds) {
        SCOPED_TRACE(name_of(kind));
        const int channels = channels_of(kind);
        TestImage src(4, 2, channels);
        const uint8_t row0[4] = {10, 11, 10, 11}, row1[4] = {10, 13, 10, 13};
        for (int x = 0; x < 4; ++x) {
            for (int c = 0; c < channels; ++c) {
                src.at(x, 0, c) = row0[x];
                src.at(x, 1, c) = row1[x];
            }
        }
        TestImage dst(4, 2, channels);
        run_affine(kind, src, dst, half, 0, 0);
        // Destination x samples source x - 0.5, so both weights are 512. For 10 and 11 the sum
        // 10752 >> 5 is 336, and 336 * 1024 >> 15 cuts 10.5 to 10; for 10 and 13 it cuts 11.5 to
        // 11. Column 0 is skipped because it blends with the border.
        for (int x = 1; x < 4; ++x) {
            for (int c = 0; c < channels; ++c) {
                EXPECT_EQ(dst.at(x, 0, c), 10) << x; // 10 and 11
                EXPECT_EQ(dst.at(x, 1, c), 11) << x; // 10 and 13
            }
        }
    }
}

TEST(Warp, FarOutsideTakesTheBorderBytesInMemoryOrder) {
    // A shift of 1000 pixels leaves every sample far outside the source.
    const Affine away{1, 0, 1000, 0, 1, 0};
    const uint32_t border = 0x04030201; // bytes 1, 2, 3, 4 in memory
    for (Kind kind : kAllKinds) {
        SCOPED_TRACE(name_of(kind));
        const TestImage src = TestImage::random(12, 12, channels_of(kind), 9);
        TestImage dst(13, 6, channels_of(kind), 3, 0xEE);
        run_affine(kind, src, dst, away, 0, border);
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 13; ++x) {
                for (int c = 0; c < channels_of(kind); ++c) {
                    // Byte c of 0x04030201, from the lowest up, is c + 1. The single-channel warp
                    // uses the lowest byte, 1.
                    ASSERT_EQ(dst.at(x, y, c), c + 1);
                }
            }
        }
        EXPECT_TRUE(dst.padding_intact());

        // The transparent type leaves all of them alone.
        TestImage kept(13, 6, channels_of(kind), 3, 0xEE);
        // The border value is passed here too, and the transparent type must ignore it.
        run_affine(kind, src, kept, away, kTransparent, border);
        EXPECT_TRUE(kept == TestImage(13, 6, channels_of(kind), 3, 0xEE));
    }
}

TEST(Warp, JustLeftOfTheImageMixesBorderAndFirstColumn) {
    // A shift right by a quarter pixel puts destination column 0 at source x = -0.25: sx = -1, fx = 768.
    const Affine quarter{1, 0, 0.25f, 0, 1, 0};
    for (Kind kind : kAllKinds) {
        SCOPED_TRACE(name_of(kind));
        TestImage src(3, 3, channels_of(kind), 0, 200);
        TestImage dst(3, 3, channels_of(kind));
        run_affine(kind, src, dst, quarter, 0, 0x28282828);
        // 40 * 256 + 200 * 768 = 163840, and shifted by 5 that is 5120; 5120 * 1024 >> 15 gives
        // 160. Row 1 is used because it has no border above or below, so just the horizontal blend
        // counts.
        const int top = (40 * 256 + 200 * 768) >> 5; // border 40 weighs 1 - fx
        EXPECT_EQ(dst.at(0, 1, 0), (top * 1024) >> 15);
        EXPECT_EQ(dst.at(0, 1, 0), 160);
    }
}

TEST(Warp, SingularAffineMatrixRepeatsTheTopLeftPixel) {
    // The determinant is 1 * 4 - 2 * 2 = 0, so the inverse becomes all zeros, translation
    // included. Each pixel then samples position (0, 0) with fractions of 0.
    const Affine singular{1, 2, 30, 2, 4, 40};
    for (Kind kind : {Kind::affine_c1, Kind::affine_c4}) {
        SCOPED_TRACE(name_of(kind));
        const TestImage src = TestImage::random(5, 4, channels_of(kind), 12);
        TestImage dst(11, 3, channels_of(kind));
        run_affine(kind, src, dst, singular, 0, 0);
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 11; ++x) {
                for (int c = 0; c < channels_of(kind); ++c) {
                    ASSERT_EQ(dst.at(x, y, c), src.at(0, 0, c));
                }
            }
        }
    }
}

// In contrast to the affine case, a perspective matrix without an inverse yields no usable
// position. The pixels must then count as outside: border colour for type 0, unchanged for the
// transparent type.
TEST(Warp, SingularPerspectiveMatrixCountsAsFarOutside) {
    const Perspective singular{1, 2, 3, 2, 4, 6, 0, 0, 1};
    const TestImage src = TestImage::random(8, 8, 4, 13);
    TestImage dst(17, 5, 4, 0, 0x55);
    TESSELO::warpperspective_bilinear_c4(src.data(), 8, 8, src.stride(), dst.data(), 17, 5, dst.stride(),
                                         singular.data(), 0, 0x09090909);
    EXPECT_TRUE(dst == TestImage(17, 5, 4, 0, 9));
    // This call runs on the output of the first one. Its border value is 0, so bytes that still
    // read 9 show that nothing was written.
    TESSELO::warpperspective_bilinear_c4(src.data(), 8, 8, src.stride(), dst.data(), 17, 5, dst.stride(),
                                         singular.data(), kTransparent, 0);
    EXPECT_TRUE(dst == TestImage(17, 5, 4, 0, 9));
}

TEST(Warp, RefusesSidesOf32768OrMoreAndWritesNothing) {
    const Affine identity{1, 0, 0, 0, 1, 0};
    struct Case {
        int sw, sh, dw, dh;
    };
    // Each case puts one of the four sides at the limit, so a check that forgets a side is caught.
    const Case cases[] = {{32768, 1, 4, 1}, {1, 32768, 4, 1}, {4, 1, 32768, 1}, {4, 1, 1, 32768}};
    for (Kind kind : kAllKinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(name_of(kind) + " " + std::to_string(c.sw) + "x" + std::to_string(c.sh) + " -> " +
                         std::to_string(c.dw) + "x" + std::to_string(c.dh));
            // A new recorder for each case keeps the messages apart, so the comparison below
            // proves exactly one message per call.
            LogRecorder log;
            const TestImage src(c.sw, c.sh, channels_of(kind), 0, 1);
            TestImage dst(c.dw, c.dh, channels_of(kind), 0, 0x66);
            run_affine(kind, src, dst, identity, 0, 0);
            EXPECT_TRUE(dst == TestImage(c.dw, c.dh, channels_of(kind), 0, 0x66));
            EXPECT_EQ(log.seen(), std::vector<std::string>{"image size must be below 32768!\n"});
        }
        // 32767 is accepted.
        LogRecorder log;
        // One pixel below the limit the full width must be copied, which also exercises the
        // largest coordinates the 16-bit range allows.
        const TestImage src = TestImage::random(32767, 1, channels_of(kind), 2);
        TestImage dst(32767, 1, channels_of(kind));
        run_affine(kind, src, dst, identity, 0, 0);
        EXPECT_TRUE(dst == src);
        EXPECT_TRUE(log.seen().empty());
    }
}

TEST(Warp, EmptyDestinationWritesNothing) {
    const Affine identity{1, 0, 0, 0, 1, 0};
    const TestImage src = TestImage::random(4, 4, 4, 2);
    // The destination is a single byte. With a width or height of zero or less, a write to even
    // the first pixel would change it.
    uint8_t canary = 0x3C;
    for (auto [w, h] : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-3, 4}, std::pair{4, -1}}) {
        TESSELO::warpaffine_bilinear_c1(src.data(), 4, 4, 16, &canary, w, h, 16, identity.data(), 0, 0);
        TESSELO::warpaffine_bilinear_c4(src.data(), 4, 4, 16, &canary, w, h, 16, identity.data(), 0, 0);
        const Perspective p = widen(identity);
        TESSELO::warpperspective_bilinear_c4(src.data(), 4, 4, 16, &canary, w, h, 16, p.data(), 0, 0);
        EXPECT_EQ(canary, 0x3C);
    }
}

// ---------------------------------------------------------------------------------------------------------
// Agreement with OpenCV

// A smooth picture: coarse random samples enlarged bilinearly, so neighbouring pixels differ by at most about
// 255 / `cell`. OpenCV quantises sample positions to 1/32 pixel where these warps use 1/1024, an offset that
// is worth up to 1/64 of the difference between neighbours; on smooth pictures that stays below one level.
TestImage smooth_image(int w, int h, int channels, uint32_t seed, int cell) {
    // The two extra coarse samples ensure that the enlarged picture covers the crop below: for w =
    // 200 and cell = 16 there are 14 samples, giving 224 pixels.
    const TestImage coarse = TestImage::random(w / cell + 2, h / cell + 2, channels, seed);
    cv::Mat small(coarse.height(), coarse.width(), CV_8UC(channels), const_cast<uint8_t*>(coarse.data()),
                  coarse.stride());
    TestImage image(w, h, channels);
    // This Mat is a header over the image's own buffer. copyTo finds the size and type already
    // right, so it writes there instead of allocating, and the result lands in `image`.
    cv::Mat big(h, w, CV_8UC(channels), image.data(), image.stride());
    cv::Mat scaled;
    cv::resize(small, scaled, cv::Size(small.cols * cell, small.rows * cell), 0, 0, cv::INTER_LINEAR);
    scaled(cv::Rect(0, 0, w, h)).copyTo(big);
    return image;
}

// Largest difference from OpenCV's result, separately for pixels whose sample has all four neighbours inside
// the source with a pixel to spare (where only the smooth picture is interpolated) and for the others (where
// the sample mixes in the border colour, a sharp step).
struct Differences {
    int inside = 0;
    int edge = 0;
};

template <typename Position>
Differences differences(const TestImage& got, const cv::Mat& want, const TestImage& src, Position position) {
    Differences d;
    for (int y = 0; y < got.height(); ++y) {
        for (int x = 0; x < got.width(); ++x) {
            const FixedPos p = position(x, y);
            const int sx = p.sxf >> 10, sy = p.syf >> 10;
            // The sample reads pixels sx and sx + 1. The bounds keep one more pixel on either
            // side, so the small difference in position between the two libraries cannot bring the
            // border colour into an inside pixel.
            const bool inside = sx >= 1 && sx < src.width() - 2 && sy >= 1 && sy < src.height() - 2;
            for (int c = 0; c < got.channels(); ++c) {
                // The pixel counts toward one of the two maxima, picked by the same flag on both
                // sides of the assignment below.
                const int diff = std::abs(got.at(x, y, c) - want.ptr<uint8_t>(y)[x * got.channels() + c]);
                (inside ? d.inside : d.edge) = std::max(inside ? d.inside : d.edge, diff);
            }
        }
    }
    return d;
}

TEST(Warp, StaysWithinOneOfOpenCVOnSmoothPictures) {
    const Size sizes[] = {{64, 48, 64, 48}, {200, 150, 180, 160}, {333, 250, 300, 300}};
    uint32_t seed = 50;
    for (Kind kind : kAllKinds) {
        const int channels = channels_of(kind);
        for (const Size& size : sizes) {
            for (int trial = 0; trial < 6; ++trial, ++seed) {
                SCOPED_TRACE(name_of(kind) + " " + std::to_string(size.sw) + " seed " + std::to_string(seed));
                std::mt19937 rng(seed);
                const TestImage src = smooth_image(size.sw, size.sh, channels, seed, 16);
                TestImage dst(size.dw, size.dh, channels);
                const uint32_t border = static_cast<uint32_t>(rng());
                // The packed value is split from the lowest byte up, so channel c gets the same
                // border level in both libraries.
                const cv::Scalar cv_border(border & 255, (border >> 8) & 255, (border >> 16) & 255,
                                           border >> 24);
                const cv::Mat cv_src(size.sh, size.sw, CV_8UC(channels), const_cast<uint8_t*>(src.data()),
                                     src.stride());
                cv::Mat want;
                Differences diff;
                if (kind == Kind::perspective_c4) {
                    const Perspective m = random_perspective(rng, size.sw, size.sh, size.dw, size.dh);
                    run_warp(kind, src, dst, m.data(), 0, border);
                    // OpenCV gets the forward matrix and inverts it itself, as the inverse-map
                    // flag is not set. That matches how the warps under test take theirs.
                    cv::warpPerspective(cv_src, want, cv::Mat(3, 3, CV_32F, const_cast<float*>(m.data())),
                                        cv::Size(size.dw, size.dh), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                                        cv_border);
                    diff = differences(dst, want, src,
                                       [&](int x, int y) { return perspective_position(m, x, y); });
                } else {
                    const Affine m = random_affine(rng, size.sw, size.sh, size.dw, size.dh);
                    run_warp(kind, src, dst, m.data(), 0, border);
                    cv::warpAffine(cv_src, want, cv::Mat(2, 3, CV_32F, const_cast<float*>(m.data())),
                                   cv::Size(size.dw, size.dh), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                                   cv_border);
                    diff =
                        differences(dst, want, src, [&](int x, int y) { return affine_position(m, x, y); });
                }
                EXPECT_LE(diff.inside, 1);
                // Next to the border, neighbours can differ by up to 255 levels. An offset of 1/64
                // pixel is then worth about 4 levels in one direction, hence the wider limit.
                EXPECT_LE(diff.edge, 5);
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// align_crop_img and align_back_img

TEST(AlignCrop, LandmarksTwiceAsFarApartEnlargeTwice) {
    const TestImage image = TestImage::random(20, 20, 4, 31, 4);
    TestImage crop(50, 46, 4, 8, 0x99);
    // view() is not const because it exposes a writable pointer, so the routine works on a copy
    // and `image` stays const.
    TestImage image_copy = image;
    const float template_points[4] = {0, 0, 20, 0};
    const float image_points[4] = {0, 0, 10, 0};
    Affine inverse{};
    EXPECT_EQ(TESSELO::align_crop_img(image_copy.view(), template_points, image_points, 2, crop.view(),
                                      inverse.data()),
              0);
    // The landmarks are 20 apart in the crop and 10 in the image, so image to crop doubles. The
    // returned matrix goes the other way, from crop to image, and halves.
    const Affine half{0.5f, 0, 0, 0, 0.5f, 0};
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(inverse[i], half[i], 1e-6f) << "entry " << i;
    }
    TestImage want(50, 46, 4, 8, 0x99);
    reference_warp(
        image, want,
        [](int x, int y) {
            return affine_position({2, 0, 0, 0, 2, 0}, x, y);
        },
        0, 0);
    EXPECT_TRUE(crop == want);
    EXPECT_TRUE(crop.padding_intact());
    for (int y = 0; y < 20; ++y) {
        for (int x = 0; x < 20; ++x) {
            for (int c = 0; c < 4; ++c) {
                // Crop pixel (2x, 2y) falls exactly on source pixel (x, y) with fractions of 0, so
                // the value is copied without blending.
                ASSERT_EQ(crop.at(2 * x, 2 * y, c), image.at(x, y, c));
            }
        }
    }
    // Beyond the image (and its one-pixel blended margin) the crop is 0 in all four channels.
    for (int c = 0; c < 4; ++c) {
        // Column 45 samples source x = 22.5 and row 44 samples y = 22, both past the last index 19
        // and its blended margin.
        EXPECT_EQ(crop.at(45, 10, c), 0);
        EXPECT_EQ(crop.at(10, 44, c), 0);
    }
}

TEST(AlignBack, RefusesAnOutputOfAnotherGeometry) {
    struct Case {
        std::string name;
        int width, height, channels, padding;
    };
    // Each row changes one property of the full image's 30 x 20 x 4 layout. In the last row just
    // the stride differs, 124 bytes instead of 120, so equal strides are part of the contract.
    const Case cases[] = {{"width", 31, 20, 4, 0},
                          {"height", 30, 21, 4, 0},
                          {"channels", 30, 20, 3, 0},
                          {"stride", 30, 20, 4, 4}};
    TestImage crop = TestImage::random(10, 10, 4, 1);
    TestImage full = TestImage::random(30, 20, 4, 2);
    const Affine m{1, 0, 5, 0, 1, 5};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogRecorder log;
        TestImage out(c.width, c.height, c.channels, c.padding, 0x42);
        const TestImage before = out;
        EXPECT_EQ(TESSELO::align_back_img(crop.view(), full.view(), m.data(), out.view()), -1);
        EXPECT_TRUE(out == before);
        EXPECT_TRUE(out.padding_intact());
        EXPECT_EQ(log.seen(), std::vector<std::string>{"input size must be same as output size!"});
    }
}

TEST(AlignBack, PastesTheCropWithAFeatheredEdge) {
    const int kCrop = 48;
    TestImage full = smooth_image(160, 120, 4, 77, 8);
    // Template points are crop coordinates and image points are full-image coordinates. With three
    // pairs the similarity is a least-squares fit, so the landmarks need not land exactly.
    const float template_points[6] = {12, 14, 36, 14, 24, 38};
    const float image_points[6] = {60, 40, 95, 52, 70, 80}; // a turned, enlarged face
    TestImage crop(kCrop, kCrop, 4);
    Affine inverse{};
    ASSERT_EQ(
        TESSELO::align_crop_img(full.view(), template_points, image_points, 3, crop.view(), inverse.data()),
        0);
    // The "processing": a flat colour.
    const uint8_t colour[4] = {10, 200, 30, 255};
    for (int y = 0; y < kCrop; ++y) {
        for (int x = 0; x < kCrop; ++x) {
            std::copy_n(colour, 4, &crop.at(x, y));
        }
    }
    // The output starts with a filler value, so pixels the routine fails to write would stand out
    // in the checks below.
    TestImage out(160, 120, 4, 0, 0x5A);
    ASSERT_EQ(TESSELO::align_back_img(crop.view(), full.view(), inverse.data(), out.view()), 0);

    // Footprint geometry: full-image pixels mapped into crop coordinates. The footprint is about 74 pixels
    // across, so sigma is about 1.1 and the erosion and the blur reach about 5 pixels each; with square
    // windows on a turned footprint the feathered band stays within 20 pixels of the edge.
    Affine forward{};
    TESSELO::invert_affine_transform(inverse.data(), forward.data());
    // The length of the first column is the number of full-image pixels per crop pixel, about 1.5
    // here. Dividing by it turns the 20-pixel band into crop units, about 13.
    const float scale = std::hypot(inverse[0], inverse[3]);
    const float deep = 20.0f / scale;
    int deep_pixels = 0, outside_pixels = 0;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) {
            const float u = forward[0] * x + forward[1] * y + forward[2];
            const float v = forward[3] * x + forward[4] * y + forward[5];
            for (int c = 0; c < 4; ++c) {
                const uint8_t got = out.at(x, y, c), original = full.at(x, y, c);
                // Feathering is a weighted mean of crop and original, so each channel must stay
                // between the two. A value beyond either would mean wrong weights or an overflow.
                ASSERT_GE(got, std::min(original, colour[c])) << x << "," << y;
                ASSERT_LE(got, std::max(original, colour[c])) << x << "," << y;
            }
            // Two crop pixels beyond the edge the mask must have faded completely, so the original
            // has to return exactly and not just nearly.
            if (u < -2 || v < -2 || u > kCrop + 1 || v > kCrop + 1) {
                ++outside_pixels;
                for (int c = 0; c < 4; ++c) {
                    ASSERT_EQ(out.at(x, y, c), full.at(x, y, c)) << x << "," << y;
                }
            } else if (u > deep && v > deep && u < kCrop - 1 - deep && v < kCrop - 1 - deep) {
                ++deep_pixels;
                for (int c = 0; c < 4; ++c) {
                    ASSERT_EQ(out.at(x, y, c), colour[c]) << x << "," << y;
                }
            }
        }
    }
    // These counts keep the test from passing on empty regions, for instance if the footprint were
    // smaller than its feathered band.
    EXPECT_GT(deep_pixels, 500);
    EXPECT_GT(outside_pixels, 5000);

    // Outside the bounding box of the full coverage, out is the full image.
    std::vector<uint8_t> solid(kCrop * kCrop, 255), coverage(160 * 120);
    TESSELO::warpaffine_bilinear_c1(solid.data(), kCrop, kCrop, kCrop, coverage.data(), 160, 120, 160,
                                    inverse.data(), 0, 0);
    // The box starts inside out, so the first covered pixel sets all four sides. If none were
    // covered, each pixel would count as outside below.
    int left = 160, top = 120, right = -1, bottom = -1;
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) {
            if (coverage[y * 160 + x] == 255) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
        }
    }
    for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 160; ++x) {
            if (x < left || x > right || y < top || y > bottom) {
                for (int c = 0; c < 4; ++c) {
                    ASSERT_EQ(out.at(x, y, c), full.at(x, y, c)) << x << "," << y;
                }
            }
        }
    }
}

TEST(AlignBack, CropMappedOutsideLeavesTheFullImage) {
    TestImage crop = TestImage::random(16, 16, 4, 3);
    TestImage full = TestImage::random(40, 30, 4, 4, 4);
    // At a scale of 0.01 the 16-pixel crop spans 0.16 pixel, so no pixel is fully covered. Both
    // cases are valid calls: they return 0 and still have to fill the output with the full image.
    const Affine cases[] = {
        {1, 0, 5000, 0, 1, 0},      // far to the right
        {0.01f, 0, 5, 0, 0.01f, 5}, // shrunk below one pixel
    };
    for (const Affine& m : cases) {
        // Padding of 4 matches the full image, since a different stride would be refused.
        TestImage out(40, 30, 4, 4, 0x11);
        EXPECT_EQ(TESSELO::align_back_img(crop.view(), full.view(), m.data(), out.view()), 0);
        EXPECT_TRUE(out == full);
    }
}

TEST(Align, RefusedSizesReturnMinusOneAndWriteNothing) {
    LogRecorder log;
    // A crop 32768 pixels wide is refused by the warp, which both routines report.
    TestImage image = TestImage::random(8, 8, 4, 1);
    TestImage wide(32768, 1, 4, 0, 0x21);
    const float points[4] = {0, 0, 4, 0};
    Affine inverse;
    // The -3 marks an inverse that was never written; a refused crop must leave the caller's
    // matrix alone as well as its pixels.
    inverse.fill(-3.0f);
    EXPECT_EQ(TESSELO::align_crop_img(image.view(), points, points, 2, wide.view(), inverse.data()), -1);
    EXPECT_TRUE(wide == TestImage(32768, 1, 4, 0, 0x21));
    EXPECT_EQ(inverse[0], -3.0f);

    TestImage out(8, 8, 4, 0, 0x21);
    const Affine m{1, 0, 0, 0, 1, 0};
    // Here the wide image is the crop being pasted, and the output has the geometry of the full
    // image, so the refusal comes from the warp and not from the geometry check.
    EXPECT_EQ(TESSELO::align_back_img(wide.view(), image.view(), m.data(), out.view()), -1);
    EXPECT_TRUE(out == TestImage(8, 8, 4, 0, 0x21));
    // One recorder spans both calls, so two equal messages mean one from each.
    EXPECT_EQ(log.seen(), std::vector<std::string>(2, "image size must be below 32768!\n"));
}

} // namespace
