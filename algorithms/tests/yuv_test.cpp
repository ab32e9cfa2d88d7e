/*
 * Checks image conversion, copying, mirroring, rotation, cropping and scaling on small frames held
 * in memory. Frames come from fixed seeds or solid colours, pass through the library with explicit
 * strides, and are compared byte by byte or within a small tolerance. Expected values come either
 * from arithmetic done in the test or from a second route through the library, such as planar
 * against interleaved input. The solid-colour test ties I420 conversion to real colour values, and
 * the layout test then uses that conversion as its reference.
 */
#include <tesselo/tesselo.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using TESSELO::FilterMode;
using TESSELO::RotationMode;

// Planes are packed without row padding, so a plane's stride equals its width. The tests rely on
// this when they pass width and chroma_w() as strides and when they index pixels directly.
struct I420 {
    int width = 0;
    int height = 0;
    // The planes must stay declared after width and height. Members initialise in declaration
    // order, and the constructor calls chroma_w() and chroma_h() while sizing u and v.
    std::vector<uint8_t> y, u, v;

    // All samples start at zero. A 9 x 7 frame gets 63 luma bytes and 5 * 4 = 20 bytes in each
    // chroma plane.
    I420(int w, int h)
        : width(w), height(h), y(w * h), u(chroma_w() * chroma_h()), v(chroma_w() * chroma_h()) {}
    // Rounding up gives the last column of an odd-width frame its own chroma sample: width 9 gives
    // 5, where plain division would give 4.
    int chroma_w() const { return (width + 1) / 2; }
    int chroma_h() const { return (height + 1) / 2; }
    // Compares the dimensions as well as the planes, so equal bytes in a differently shaped frame
    // do not match.
    friend bool operator==(const I420&, const I420&) = default;
};

std::vector<uint8_t> random_bytes(size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    // Draws int because the standard does not allow uniform_int_distribution over 8-bit types;
    // each result fits a byte after the cast.
    std::uniform_int_distribution<int> byte(0, 255);
    std::vector<uint8_t> out(n);
    for (auto& b : out) {
        b = static_cast<uint8_t>(byte(rng));
    }
    return out;
}

I420 random_i420(int w, int h, unsigned seed) {
    I420 f(w, h);
    // A different seed per plane keeps U and V distinct, so a swap of the two planes shows up in
    // comparisons.
    f.y = random_bytes(f.y.size(), seed);
    f.u = random_bytes(f.u.size(), seed + 1);
    f.v = random_bytes(f.v.size(), seed + 2);
    return f;
}

// Interleaves the chroma planes: U first for NV12, V first for NV21.
std::vector<uint8_t> interleave(const std::vector<uint8_t>& first, const std::vector<uint8_t>& second) {
    std::vector<uint8_t> out;
    // The length of first drives the loop, so second must hold at least as many bytes.
    for (size_t i = 0; i < first.size(); ++i) {
        out.push_back(first[i]);
        out.push_back(second[i]);
    }
    return out;
}

// The size passed on is that of the source, while the output strides come from dst. For quarter
// turns the caller must therefore create dst with width and height exchanged.
int rotate(const I420& src, I420& dst, RotationMode mode) {
    return TESSELO::rotate_i420(src.y.data(), src.width, src.u.data(), src.chroma_w(), src.v.data(),
                                src.chroma_w(), dst.y.data(), dst.width, dst.u.data(), dst.chroma_w(),
                                dst.v.data(), dst.chroma_w(), src.width, src.height, mode);
}

std::vector<uint8_t> to_argb(const I420& f) {
    std::vector<uint8_t> argb(static_cast<size_t>(f.width) * f.height * 4);
    // EXPECT_EQ is used because ASSERT_EQ returns without a value on failure, which does not
    // compile in a function that returns a vector.
    EXPECT_EQ(TESSELO::convert_i420_argb(f.y.data(), f.width, f.u.data(), f.chroma_w(), f.v.data(),
                                         f.chroma_w(), argb.data(), f.width * 4, f.width, f.height),
              0);
    return argb;
}

uint8_t clamp_byte(double v) {
    // Rounds first, then clamps, so results outside the byte range saturate instead of wrapping in
    // the cast. The bounds are long to match the type lround returns.
    return static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L));
}

// Limited-range BT.601, as defined by the standard (not by libyuv's fixed-point tables).
TEST(Yuv, SolidBt601FrameGivesExpectedArgbBytes) {
    struct Case {
        uint8_t y, u, v;
    };
    const Case cases[] = {{16, 128, 128}, {235, 128, 128}, {126, 128, 128}, {81, 90, 240},
                          {145, 54, 34},  {41, 240, 110},  {170, 166, 16},  {60, 200, 60}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "YUV " << int(c.y) << " " << int(c.u) << " " << int(c.v));
        // With every sample in a plane equal, the way chroma is spread over neighbouring pixels
        // cannot affect the result, so one expected colour serves the whole frame.
        I420 frame(6, 4);
        std::fill(frame.y.begin(), frame.y.end(), c.y);
        std::fill(frame.u.begin(), frame.u.end(), c.u);
        std::fill(frame.v.begin(), frame.v.end(), c.v);
        // For YUV 81, 90, 240, yy is about 75.7. Red is 75.7 + 178.8, giving 254; green is about
        // -0.5 and blue about -1.0, and both end at 0.
        const double yy = 1.164383 * (c.y - 16);
        const uint8_t r = clamp_byte(yy + 1.596027 * (c.v - 128));
        const uint8_t g = clamp_byte(yy - 0.391762 * (c.u - 128) - 0.812968 * (c.v - 128));
        const uint8_t b = clamp_byte(yy + 2.017232 * (c.u - 128));
        const std::vector<uint8_t> argb = to_argb(frame);
        // Each pixel is four bytes in memory order blue, green, red, alpha, which is why b is
        // compared at offset 0 and r at offset 2.
        for (size_t i = 0; i < argb.size(); i += 4) {
            // libyuv's fixed-point arithmetic may land one step off the exact value.
            EXPECT_NEAR(argb[i + 0], b, 2);
            EXPECT_NEAR(argb[i + 1], g, 2);
            EXPECT_NEAR(argb[i + 2], r, 2);
            EXPECT_EQ(argb[i + 3], 255);
        }
        // Black and white are exact.
        if (c.u == 128 && c.v == 128 && (c.y == 16 || c.y == 235)) {
            const uint8_t grey = c.y == 16 ? 0 : 255;
            EXPECT_EQ(argb[0], grey);
            EXPECT_EQ(argb[1], grey);
            EXPECT_EQ(argb[2], grey);
        }
    }
}

TEST(Yuv, OtherLayoutsConvertLikeI420) {
    const I420 f = random_i420(10, 6, 7);
    const std::vector<uint8_t> expected = to_argb(f);
    const size_t n = expected.size();
    const std::vector<uint8_t> nv12 = interleave(f.u, f.v);
    const std::vector<uint8_t> nv21 = interleave(f.v, f.u);

    std::vector<uint8_t> out(n);
    // YV12 takes the V plane before the U plane, so the two chroma arguments are in the opposite
    // order to the I420 call.
    ASSERT_EQ(TESSELO::convert_yv12_argb(f.y.data(), f.width, f.v.data(), f.chroma_w(), f.u.data(),
                                         f.chroma_w(), out.data(), f.width * 4, f.width, f.height),
              0);
    EXPECT_EQ(out, expected);
    // Clearing the buffer stops the previous layout's correct output from satisfying the next
    // comparison.
    out.assign(n, 0);
    ASSERT_EQ(TESSELO::convert_nv12_argb(f.y.data(), f.width, nv12.data(), f.chroma_w() * 2, out.data(),
                                         f.width * 4, f.width, f.height),
              0);
    EXPECT_EQ(out, expected);
    out.assign(n, 0);
    ASSERT_EQ(TESSELO::convert_nv21_argb(f.y.data(), f.width, nv21.data(), f.chroma_w() * 2, out.data(),
                                         f.width * 4, f.width, f.height),
              0);
    EXPECT_EQ(out, expected);
}

TEST(Yuv, SemiPlanarToI420AndCopy) {
    const I420 f = random_i420(9, 7, 11); // odd sizes: chroma rounds up
    const std::vector<uint8_t> nv12 = interleave(f.u, f.v);
    const std::vector<uint8_t> nv21 = interleave(f.v, f.u);
    I420 out(f.width, f.height);
    // The interleaved stride is twice the chroma width, not the luma width. Here that is 5 * 2 =
    // 10 bytes for a 9-pixel row.
    ASSERT_EQ(TESSELO::convert_nv12_i420(f.y.data(), f.width, nv12.data(), f.chroma_w() * 2, out.y.data(),
                                         out.width, out.u.data(), out.chroma_w(), out.v.data(),
                                         out.chroma_w(), f.width, f.height),
              0);
    EXPECT_EQ(out, f);
    // A fresh zeroed frame keeps the previous result from hiding a call that writes nothing.
    out = I420(f.width, f.height);
    ASSERT_EQ(TESSELO::convert_nv21_i420(f.y.data(), f.width, nv21.data(), f.chroma_w() * 2, out.y.data(),
                                         out.width, out.u.data(), out.chroma_w(), out.v.data(),
                                         out.chroma_w(), f.width, f.height),
              0);
    EXPECT_EQ(out, f);
    out = I420(f.width, f.height);
    ASSERT_EQ(TESSELO::copy_i420(f.y.data(), f.width, f.u.data(), f.chroma_w(), f.v.data(), f.chroma_w(),
                                 out.y.data(), out.width, out.u.data(), out.chroma_w(), out.v.data(),
                                 out.chroma_w(), f.width, f.height),
              0);
    EXPECT_EQ(out, f);
}

TEST(Yuv, MirrorReversesEveryRow) {
    const I420 f = random_i420(8, 4, 3);
    I420 out(f.width, f.height);
    ASSERT_EQ(TESSELO::mirror_i420(f.y.data(), f.width, f.u.data(), f.chroma_w(), f.v.data(), f.chroma_w(),
                                   out.y.data(), out.width, out.u.data(), out.chroma_w(), out.v.data(),
                                   out.chroma_w(), f.width, f.height),
              0);
    for (int r = 0; r < f.height; ++r) {
        for (int c = 0; c < f.width; ++c) {
            // Columns reverse while rows stay in place: with width 8, output column 0 must equal
            // source column 7.
            EXPECT_EQ(out.y[r * f.width + c], f.y[r * f.width + (f.width - 1 - c)]);
        }
    }
    for (int r = 0; r < f.chroma_h(); ++r) {
        for (int c = 0; c < f.chroma_w(); ++c) {
            EXPECT_EQ(out.u[r * f.chroma_w() + c], f.u[r * f.chroma_w() + (f.chroma_w() - 1 - c)]);
            EXPECT_EQ(out.v[r * f.chroma_w() + c], f.v[r * f.chroma_w() + (f.chroma_w() - 1 - c)]);
        }
    }
}

TEST(Yuv, RotatingTwiceBy90EqualsRotatingBy180) {
    const I420 f = random_i420(12, 8, 5);
    // A quarter turn of the 12 x 8 frame is 8 x 12, so its chroma planes change from 6 x 4 to 4 x
    // 6.
    I420 quarter(f.height, f.width);
    I420 twice(f.width, f.height);
    I420 half(f.width, f.height);
    ASSERT_EQ(rotate(f, quarter, RotationMode::kRotate90), 0);
    ASSERT_EQ(rotate(quarter, twice, RotationMode::kRotate90), 0);
    ASSERT_EQ(rotate(f, half, RotationMode::kRotate180), 0);
    // Two quarter turns in either direction make a half turn, so this cannot reveal the direction.
    // The corner check on quarter does that.
    EXPECT_EQ(twice, half);
    // Rules out a rotation that merely copies its input, which would pass the comparison above.
    EXPECT_NE(half, f);
    // A quarter turn clockwise: the bottom-left pixel becomes the top-left one.
    EXPECT_EQ(quarter.y[0], f.y[(f.height - 1) * f.width]);

    // ARGB
    const std::vector<uint8_t> argb = random_bytes(static_cast<size_t>(f.width) * f.height * 4, 9);
    std::vector<uint8_t> a90(argb.size()), a90x2(argb.size()), a180(argb.size());
    ASSERT_EQ(TESSELO::rotate_argb(argb.data(), f.width * 4, a90.data(), f.height * 4, f.width, f.height,
                                   RotationMode::kRotate90),
              0);
    // The input is now the turned image, so its size is given as height by width and its stride is
    // 8 * 4 = 32 bytes, against 48 for the original.
    ASSERT_EQ(TESSELO::rotate_argb(a90.data(), f.height * 4, a90x2.data(), f.width * 4, f.height, f.width,
                                   RotationMode::kRotate90),
              0);
    ASSERT_EQ(TESSELO::rotate_argb(argb.data(), f.width * 4, a180.data(), f.width * 4, f.width, f.height,
                                   RotationMode::kRotate180),
              0);
    EXPECT_EQ(a90x2, a180);
}

TEST(Yuv, SemiPlanarRotationMatchesPlanarRotation) {
    const I420 f = random_i420(12, 8, 21);
    const std::vector<uint8_t> nv12 = interleave(f.u, f.v);
    const std::vector<uint8_t> nv21 = interleave(f.v, f.u);
    for (RotationMode mode : {RotationMode::kRotate0, RotationMode::kRotate90, RotationMode::kRotate180,
                              RotationMode::kRotate270}) {
        SCOPED_TRACE(static_cast<int>(mode));
        // Only the 90 and 270 degree modes exchange the dimensions; the destination frames and
        // their strides depend on this.
        const bool swaps = mode == RotationMode::kRotate90 || mode == RotationMode::kRotate270;
        const int w = swaps ? f.height : f.width;
        const int h = swaps ? f.width : f.height;
        I420 expected(w, h);
        ASSERT_EQ(rotate(f, expected, mode), 0);
        I420 from12(w, h);
        // Output is planar, so the call both separates the chroma pairs and rotates them. The size
        // arguments stay those of the unrotated source, whatever the mode.
        ASSERT_EQ(TESSELO::rotate_nv12(f.y.data(), f.width, nv12.data(), f.chroma_w() * 2, from12.y.data(), w,
                                       from12.u.data(), from12.chroma_w(), from12.v.data(), from12.chroma_w(),
                                       f.width, f.height, mode),
                  0);
        EXPECT_EQ(from12, expected);
        I420 from21(w, h);
        ASSERT_EQ(TESSELO::rotate_nv21(f.y.data(), f.width, nv21.data(), f.chroma_w() * 2, from21.y.data(), w,
                                       from21.u.data(), from21.chroma_w(), from21.v.data(), from21.chroma_w(),
                                       f.width, f.height, mode),
                  0);
        EXPECT_EQ(from21, expected);
    }
}

TEST(Yuv, CropCutsTheRectangleAndRejectsOnesOutsideTheFrame) {
    const int w = 7, h = 5;
    const std::vector<uint8_t> argb = random_bytes(static_cast<size_t>(w) * h * 4, 13);
    const int cx = 2, cy = 1, cw = 4, ch = 3;
    std::vector<uint8_t> out(static_cast<size_t>(cw) * ch * 4);
    ASSERT_EQ(TESSELO::crop_argb(argb.data(), argb.size(), out.data(), cw * 4, cx, cy, w, h, cw, ch,
                                 RotationMode::kRotate0),
              0);
    for (int r = 0; r < ch; ++r) {
        for (int c = 0; c < cw * 4; ++c) {
            // Here c counts bytes, not pixels, so the left offset is scaled by 4. The first output
            // byte comes from 1 * 7 * 4 + 2 * 4 = 36.
            EXPECT_EQ(out[r * cw * 4 + c], argb[(r + cy) * w * 4 + cx * 4 + c]);
        }
    }

    struct Bad {
        int x, y, cw, ch;
        size_t size;
    };
    // Each entry breaks one condition: 4 + 4 exceeds width 7, 3 + 3 exceeds height 5, a negative
    // x, a zero width, a source one byte short, a negative y, and a height of 6.
    const Bad bad[] = {{4, 0, 4, 1, argb.size()},     {0, 3, 1, 3, argb.size()},
                       {-1, 0, 1, 1, argb.size()},    {0, 0, 0, 1, argb.size()},
                       {0, 0, 1, 1, argb.size() - 1}, {0, -1, 1, 1, argb.size()},
                       {0, 0, w, h + 1, argb.size()}};
    for (const Bad& b : bad) {
        // The buffer is large enough for the largest rectangle requested, 7 x 6, and its fill
        // value makes any write visible. A rejected crop has to leave the destination untouched.
        std::vector<uint8_t> sink(static_cast<size_t>(w) * (h + 1) * 4, 0xAB);
        EXPECT_EQ(TESSELO::crop_argb(argb.data(), b.size, sink.data(), w * 4, b.x, b.y, w, h, b.cw, b.ch,
                                     RotationMode::kRotate0),
                  -1);
        EXPECT_TRUE(std::all_of(sink.begin(), sink.end(), [](uint8_t v) { return v == 0xAB; }));
    }
}

TEST(Yuv, ScalingToTheSameSizeCopiesAndHalvingAveragesWithBox) {
    const I420 f = random_i420(8, 6, 17);
    I420 same(8, 6);
    ASSERT_EQ(TESSELO::scale_i420(f.y.data(), f.width, f.u.data(), f.chroma_w(), f.v.data(), f.chroma_w(),
                                  f.width, f.height, same.y.data(), same.width, same.u.data(),
                                  same.chroma_w(), same.v.data(), same.chroma_w(), same.width, same.height,
                                  FilterMode::kFilterBox),
              0);
    EXPECT_EQ(same, f);

    I420 half(4, 3);
    ASSERT_EQ(TESSELO::scale_i420(f.y.data(), f.width, f.u.data(), f.chroma_w(), f.v.data(), f.chroma_w(),
                                  f.width, f.height, half.y.data(), half.width, half.u.data(),
                                  half.chroma_w(), half.v.data(), half.chroma_w(), half.width, half.height,
                                  FilterMode::kFilterBox),
              0);
    for (int r = 0; r < half.height; ++r) {
        for (int c = 0; c < half.width; ++c) {
            // Sums the 2 x 2 source block behind one output pixel. For r = 1, c = 2 these are
            // samples 20, 21, 28 and 29. Only luma is checked this way, since chroma goes from 3
            // rows to 2, which is not a halving.
            const int sum = f.y[2 * r * 8 + 2 * c] + f.y[2 * r * 8 + 2 * c + 1] +
                            f.y[(2 * r + 1) * 8 + 2 * c] + f.y[(2 * r + 1) * 8 + 2 * c + 1];
            // Dividing by 4.0 keeps the fraction and the tolerance accepts either rounding: a sum
            // of 10 gives 2.5, so 2 and 3 both pass.
            EXPECT_NEAR(half.y[r * half.width + c], sum / 4.0, 1.0);
        }
    }

    const std::vector<uint8_t> argb = random_bytes(8 * 6 * 4, 19);
    std::vector<uint8_t> point(4 * 3 * 4);
    ASSERT_EQ(
        TESSELO::scale_argb(argb.data(), 8 * 4, 8, 6, point.data(), 4 * 4, 4, 3, FilterMode::kFilterNone), 0);
    // Point sampling picks one source pixel of each 2 x 2 block.
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 4; ++c) {
            bool found = false;
            // Testing found in both loop conditions ends the search at the first match; otherwise
            // a later mismatch would overwrite it with false.
            for (int dy = 0; dy < 2 && !found; ++dy) {
                for (int dx = 0; dx < 2 && !found; ++dx) {
                    // All four bytes must match a single source pixel, so a blend of neighbours
                    // fails unless it happens to equal one of them. Which pixel of the block is
                    // picked is left open.
                    found = std::equal(point.begin() + (r * 4 + c) * 4, point.begin() + (r * 4 + c) * 4 + 4,
                                       argb.begin() + ((2 * r + dy) * 8 + 2 * c + dx) * 4);
                }
            }
            EXPECT_TRUE(found) << r << "," << c;
        }
    }
}

} // namespace
