/*
 * Checks the adjustment filter by running it on small synthetic pictures and comparing pixels.
 * Neutral settings must return the input, each parameter alone must move values in its expected
 * direction while leaving a stated range untouched, and all of them together must keep alpha and
 * repeat exactly. Thresholds are loose margins and not exact outputs, so a change to a curve fails
 * only if its direction, strength or fixed range is lost.
 */
#include "support/FilterFixtures.h"

#include <panels/AdjustFilter.h>
#include <panels/ImageFilter.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

using namespace panels;
using namespace filterfixtures;

namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. A missing output
// is recorded as a failure but still returned as null.
std::shared_ptr<gfx::Image> adjusted(const AdjustParams& params, const gfx::Image& image) {
    auto out = AdjustFilter{params}.outputImage(image);
    EXPECT_TRUE(out);
    return out;
}

// Grey value of column x of a ramp output (all channels checked equal elsewhere when it matters).
int at(const gfx::Image& image, int x, int channel = 0, int y = 0) {
    return pixel(image, x, y)[channel];
}

} // namespace

TEST(AdjustFilter, NeutralRecordsGiveTheInputBack) {
    const auto photo = photoLike();
    std::vector<AdjustParams> neutral{AdjustParams{}};
    // A tint left at its default strength must have no effect whatever its colour text is,
    // including lower case and a leading "#".
    for (const char* colour : {"FF0000", "00ff00", "123456", "", "#FFFFFF"}) {
        AdjustParams p;
        p.shadowsTint.color = colour;
        p.highlightsTint.color = colour;
        neutral.push_back(p);
    }
    for (const auto& params : neutral) {
        SCOPED_TRACE(params.shadowsTint.color);
        auto out = adjusted(params, *photo);
        // One level of difference is allowed for rounding on the way through the filter.
        EXPECT_LE(maxDifference(*out, *photo), 1);
        // Through the built-in stage too.
        auto staged = ImageFilter::adjustFilterOutput(params, *photo);
        ASSERT_TRUE(staged);
        EXPECT_LE(maxDifference(*staged, *photo), 1);
    }
}

// Each row moves one parameter to one end of its panel range and checks the documented direction on a
// grey ramp (column x = grey x) and a colour patch, and that what the step leaves alone stays.
TEST(AdjustFilter, EachParameterMovesTheDocumentedWay) {
    const auto ramp = greyRamp();
    const auto patch = solid(8, 8, {200, 90, 40, 255});
    struct Result {
        std::shared_ptr<gfx::Image> ramp, patch;
    };
    // One case of the table: set changes a fresh record, and check looks at the results for the
    // ramp and the patch. Rows needing another picture build it inside check.
    struct Row {
        const char* name;
        std::function<void(AdjustParams&)> set;
        std::function<void(const Result&)> check;
    };
    // Asserts that the greys from one value to another, both included, come out unchanged within
    // one level in each colour channel. A failed ASSERT leaves only this lambda, so the row's
    // remaining checks still run.
    auto greysStay = [&](const Result& r, int from, int to) {
        for (int x = from; x <= to; ++x)
            for (int c = 0; c < 3; ++c)
                ASSERT_NEAR(at(*r.ramp, x, c), x, 1) << "column " << x << " channel " << c;
    };
    // The channels may move, but only together: a tonal change must not give greys a colour cast.
    auto greysStayGrey = [&](const Result& r) {
        for (int x = 0; x < 256; ++x) {
            ASSERT_NEAR(at(*r.ramp, x, 0), at(*r.ramp, x, 1), 1) << x;
            ASSERT_NEAR(at(*r.ramp, x, 2), at(*r.ramp, x, 1), 1) << x;
        }
    };
    // Spread between the strongest and weakest colour channel, without alpha. The patch of 200,
    // 90, 40 has 160.
    auto chroma = [](const gfx::Image& image) {
        auto p = pixel(image, 0, 0);
        return *std::max_element(p.begin(), p.begin() + 3) - *std::min_element(p.begin(), p.begin() + 3);
    };
    const std::vector<Row> rows{
        {"brightness -1", [](auto& p) { p.brightness = -1; },
         [&](const Result& r) {
             for (int x = 0; x < 256; ++x)
                 ASSERT_EQ(at(*r.ramp, x), 0) << x;
         }},
        {"brightness +1", [](auto& p) { p.brightness = 1; },
         [&](const Result& r) {
             for (int x = 0; x < 256; ++x)
                 ASSERT_EQ(at(*r.ramp, x), 255) << x;
         }},
        {"contrast 0.7", [](auto& p) { p.contrast = 0.7; },
         [&](const Result& r) {
             // Lower contrast pulls both ends inwards: 20 must rise above 40 and 235 must fall
             // below 215, while the middle greys 127 and 128 stay fixed.
             EXPECT_GT(at(*r.ramp, 20), 20 + 20);
             EXPECT_LT(at(*r.ramp, 235), 235 - 20);
             greysStay(r, 127, 128);
             greysStayGrey(r);
         }},
        {"contrast 1.3", [](auto& p) { p.contrast = 1.3; },
         [&](const Result& r) {
             // The opposite of the row before: 60 must fall below 45 and 195 must rise above 210,
             // around the same fixed middle.
             EXPECT_LT(at(*r.ramp, 60), 60 - 15);
             EXPECT_GT(at(*r.ramp, 195), 195 + 15);
             greysStay(r, 127, 128);
         }},
        {"warmth -1", [](auto& p) { p.warmth = -1; },
         [&](const Result& r) {
             // Cooling trades red for blue, so at 128 red must be below 108 and blue above 148.
             // Green is the channel that stays across the whole ramp.
             EXPECT_LT(at(*r.ramp, 128, 0), 128 - 20);
             EXPECT_GT(at(*r.ramp, 128, 2), 128 + 20);
             for (int x = 0; x < 256; ++x)
                 ASSERT_NEAR(at(*r.ramp, x, 1), x, 1);
         }},
        {"warmth +1", [](auto& p) { p.warmth = 1; },
         [&](const Result& r) {
             EXPECT_GT(at(*r.ramp, 128, 0), 128 + 20);
             EXPECT_LT(at(*r.ramp, 128, 2), 128 - 20);
             for (int x = 0; x < 256; ++x)
                 ASSERT_NEAR(at(*r.ramp, x, 1), x, 1);
         }},
        {"saturation 0", [](auto& p) { p.saturation = 0; },
         [&](const Result& r) {
             // Without saturation, all three channels of the patch meet at its luminance. Greys
             // have no colour to lose and must not move.
             const double l = luminance709({200, 90, 40, 255});
             for (int c = 0; c < 3; ++c)
                 EXPECT_NEAR(at(*r.patch, 0, c), l, 1) << c;
             greysStay(r, 0, 255);
         }},
        {"saturation 2", [](auto& p) { p.saturation = 2; },
         [&](const Result& r) {
             // The patch's spread of 160 must grow beyond 200.
             EXPECT_GT(chroma(*r.patch), 160 + 40);
             greysStay(r, 0, 255);
         }},
        {"fade 1", [](auto& p) { p.fade = 1; },
         [&](const Result& r) {
             // Fade lifts the dark end and leaves white alone: black reaches at least 60, and 100
             // goes above 120.
             EXPECT_GE(at(*r.ramp, 0), 60);
             EXPECT_GT(at(*r.ramp, 100), 100 + 20);
             greysStay(r, 254, 255);
             greysStayGrey(r);
         }},
        {"highlights 0.25", [](auto& p) { p.highlights = 0.25; },
         [&](const Result& r) {
             // Lowering highlights acts more strongly the brighter the grey: 240 drops below 200,
             // but 200 only below 185. Greys up to 120 are outside its reach.
             EXPECT_LT(at(*r.ramp, 240), 240 - 40);
             EXPECT_LT(at(*r.ramp, 200), 200 - 15);
             greysStay(r, 0, 120);
         }},
        {"highlights 1.75", [](auto& p) { p.highlights = 1.75; },
         [&](const Result& r) {
             EXPECT_GT(at(*r.ramp, 200), 200 + 15);
             greysStay(r, 0, 120);
         }},
        {"shadows 0.45", [](auto& p) { p.shadows = 0.45; },
         [&](const Result& r) {
             // Shadows mirror the highlights rows: dark greys move, and those from 135 up stay.
             EXPECT_LT(at(*r.ramp, 40), 40 - 15);
             greysStay(r, 135, 255);
         }},
        {"shadows 1.55", [](auto& p) { p.shadows = 1.55; },
         [&](const Result& r) {
             EXPECT_GT(at(*r.ramp, 40), 40 + 15);
             greysStay(r, 135, 255);
         }},
        {"shadows tint red at 1",
         [](auto& p) {
             p.shadowsTint = {1, "FF0000"};
         },
         [&](const Result& r) {
             // A red tint raises red and lowers green in the shadows, 64 to above 94 and to below
             // 54, and fades out before white.
             EXPECT_GT(at(*r.ramp, 64, 0), 64 + 30);
             EXPECT_LT(at(*r.ramp, 64, 1), 64 - 10);
             greysStay(r, 254, 255);
         }},
        {"highlights tint blue at 1",
         [](auto& p) {
             p.highlightsTint = {1, "0000FF"};
         },
         [&](const Result& r) {
             // The same idea at the bright end: blue rises and red falls at 192, while the two
             // darkest greys stay.
             EXPECT_GT(at(*r.ramp, 192, 2), 192 + 15);
             EXPECT_LT(at(*r.ramp, 192, 0), 192 - 30);
             greysStay(r, 0, 1);
         }},
        {"hue pi", [](auto& p) { p.hue = std::numbers::pi; },
         [&](const Result& r) {
             // Turning the hue leaves greys alone, as they have none.
             greysStay(r, 0, 255);
             const auto before = pixel(*patch, 0, 0), after = pixel(*r.patch, 0, 0);
             EXPECT_GT(std::abs(after[0] - before[0]) + std::abs(after[2] - before[2]), 60);
             AdjustParams other;
             other.hue = -std::numbers::pi;
             // Half a turn either way ends at the same hue, so pi and -pi must agree within
             // rounding on both pictures.
             EXPECT_LE(maxDifference(*adjusted(other, *patch), *r.patch), 1);
             EXPECT_LE(maxDifference(*adjusted(other, *ramp), *r.ramp), 1);
         }},
        {"vignette 1", [](auto& p) { p.vignette = 1; },
         [&](const Result&) {
             AdjustParams p;
             p.vignette = 1;
             // A flat picture, so that any difference between pixels comes from the vignette. It
             // is wider than high, to cover unequal sides.
             const auto flat = solid(64, 48, {160, 160, 160, 255});
             auto out = adjusted(p, *flat);
             // All four corners must fall below half of 160, that is 80.
             for (auto [x, y] : {std::pair{0, 0}, {63, 0}, {0, 47}, {63, 47}})
                 EXPECT_LT(at(*out, x, 1, y), 160 / 2) << x << "," << y;
             // The middle 16 by 12 pixels must be exactly unchanged, with no rounding tolerance.
             for (int y = 18; y < 30; ++y)
                 for (int x = 24; x < 40; ++x)
                     ASSERT_EQ(at(*out, x, 1, y), 160) << x << "," << y;
         }},
        {"sharpen 0.71", [](auto& p) { p.sharpen = 0.71; },
         [&](const Result& r) {
             greysStay(r, 0, 255); // a ramp of one level per pixel has no curvature to sharpen
             AdjustParams p;
             p.sharpen = 0.71;
             // A picture with one vertical edge, 64 on the left up to column 31 and 192 from
             // column 32, since sharpening shows only where the slope changes.
             std::vector<std::uint8_t> px(64 * 16 * 4);
             for (int y = 0; y < 16; ++y)
                 for (int x = 0; x < 64; ++x)
                     for (int c = 0; c < 4; ++c)
                         px[(y * 64 + x) * 4 + c] = c == 3 ? 255 : (x < 32 ? 64 : 192);
             auto step = gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 64, 16, std::move(px));
             auto out = adjusted(p, *step);
             // Sharpening overshoots on both sides of the edge: the dark side goes below 54 and
             // the bright side above 202.
             EXPECT_LT(at(*out, 31, 0, 8), 64 - 10);
             EXPECT_GT(at(*out, 32, 0, 8), 192 + 10);
             // Columns away from the edge, the picture's borders included, must keep their value.
             for (int x : {0, 10, 24, 40, 52, 63})
                 EXPECT_NEAR(at(*out, x, 0, 8), x < 32 ? 64 : 192, 1) << x;
         }},
        {"grain 0.04", [](auto& p) { p.grain = 0.04; },
         [&](const Result&) {
             AdjustParams p;
             p.grain = 0.04;
             const auto flat = solid(128, 128, {128, 100, 90, 255});
             auto out = adjusted(p, *flat);
             double sum = 0, squares = 0;
             const int n = 128 * 128;
             // Gathers the red channel's deviation from 128 over all 16384 pixels.
             for (int i = 0; i < n; ++i) {
                 const double d = int(out->pixels()[std::size_t(i) * 4]) - 128;
                 sum += d;
                 squares += d * d;
             }
             // Grain must not shift the overall brightness: the mean deviation stays within one
             // level.
             EXPECT_LE(std::abs(sum / n), 1.0);
             // Standard deviation, as the root of the mean square less the squared mean. At least
             // 2 levels shows that the noise is really there.
             EXPECT_GE(std::sqrt(squares / n - (sum / n) * (sum / n)), 2.0);
             // The noise must be reproducible, so a second run has to give identical bytes.
             EXPECT_TRUE(sameBytes(*out, *adjusted(p, *flat)));
         }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh record for each row, so that one parameter's effect cannot leak into the next.
        AdjustParams params;
        row.set(params);
        Result result{adjusted(params, *ramp), adjusted(params, *patch)};
        // Stops before check dereferences a missing picture.
        ASSERT_TRUE(result.ramp && result.patch);
        row.check(result);
    }
}

// Sharpening and grain together, with the alpha of a half-transparent picture kept.
TEST(AdjustFilter, EveryParameterOffNeutralKeepsAlphaAndIsRepeatable) {
    // The values are matched by position, so inserting or reordering fields in AdjustParams would
    // change what this test sets.
    AdjustParams p{0.1, 1.1, 0.2, 1.2, 0.1, 0.9, 1.1, {0.3, "3366CC"}, {0.2, "FFCC00"}, 0.4, 0.3, 0.4, 0.02};
    const auto photo = photoLike();
    auto out = adjusted(p, *photo);
    for (int y = 0; y < photo->pixelHeight(); ++y)
        for (int x = 0; x < photo->pixelWidth(); ++x)
            ASSERT_EQ(pixel(*out, x, y)[3], pixel(*photo, x, y)[3]);
    // Guards against a filter that passes the alpha and repeat checks by doing nothing.
    EXPECT_GT(maxDifference(*out, *photo), 10);
    EXPECT_TRUE(sameBytes(*out, *adjusted(p, *photo)));
}
