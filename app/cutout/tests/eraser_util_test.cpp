/*
 * Tests the mask bitmap that the cut-out brushes work on by reading its RGBA bytes after each
 * operation. A bitmap starts in one colour and is then changed by loading a mask, stamping a brush
 * image along a segment or clipping to a path; alpha 255 means kept and alpha 0 means erased.
 * Expected values come from the spacing rule, worked out again in stampCentres(), or from
 * hand-picked probes, and pixels on an antialiased edge are skipped or given a tolerance. No
 * bitmap is shared between tests, so their order does not matter.
 */
#include <cutout/BrushImage.h>
#include <cutout/EraserModel.h>
#include <cutout/EraserUtil.h>

#include <gfx/Color.h>
#include <gfx/Image.h>
#include <gfx/Path.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace cutout {

namespace {

// Rows are stored one after another with four bytes a pixel, alpha last: in an 80-wide bitmap,
// (59, 10) is byte (10 * 80 + 59) * 4 + 3 = 3439. Nothing checks the range, so x and y must lie
// inside the bitmap.
int alphaAt(EraserUtil& util, int x, int y) {
    return util.bitmapData()[(std::size_t(y) * util.pixelsWide() + x) * 4 + 3];
}

// Copies the bytes, so the result stays a snapshot when the bitmap is drawn on afterwards.
std::vector<std::uint8_t> bytesOf(EraserUtil& util) {
    auto data = util.bitmapData();
    return {data.begin(), data.end()};
}

// An opaque black cutout bitmap; the test stops when it cannot be made.
std::unique_ptr<EraserUtil> blackBitmap(int width, int height) {
    auto util = EraserUtil::create(gfx::Color::black(), width, height);
    // An ASSERT cannot be used in a function that returns a value, so this only records the
    // failure. It takes an ASSERT_TRUE in the caller to end the test.
    EXPECT_TRUE(util);
    return util;
}

// A straight-RGBA image whose alpha is alpha(x, y).
template <typename Alpha> std::shared_ptr<gfx::Image> alphaImage(int width, int height, Alpha alpha) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            auto* p = &pixels[(std::size_t(y) * width + x) * 4];
            p[0] = 200, p[1] = 40, p[2] = 10, p[3] = std::uint8_t(alpha(x, y));
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(pixels));
}

// Opaque right into its corners, so a stamp covers a full square rather than a disc.
std::shared_ptr<gfx::Image> solidStamp() {
    return alphaImage(4, 4, [](int, int) { return 255; });
}

// A segment from `from` to `to` with a brush and a stroke size.
EraserModel segment(std::shared_ptr<gfx::Image> brush, double size, gfx::Point from, gfx::Point to,
                    double opacity = 0) {
    // isRepair keeps its default, which erases; tests that repair set it afterwards. The default
    // opacity of 0 stamps at full alpha, not at none.
    EraserModel model;
    model.strokeImage = std::move(brush);
    model.strokeSize = size;
    model.strokeOpacity = opacity;
    model.lastPoint = from;
    model.currentPoint = to;
    return model;
}

TEST(EraserUtilTest, BitmapSizeFollowsThePhotoWithTheLongSideAt512) {
    struct Case {
        gfx::Size photo;
        double width, height;
    };
    // The short side is cut down to whole pixels but never below 1: 3000 x 1000 gives 512 * 1000 /
    // 3000 = 170.67, so 170, and 1000 x 1 gives 0.512, so 1. Photos smaller than 512 are scaled
    // up.
    const std::vector<Case> cases{
        {{4000, 3000}, 512, 384}, {{3000, 4000}, 384, 512}, {{1000, 1000}, 512, 512},
        {{1000, 2000}, 256, 512}, {{3000, 1000}, 512, 170}, {{1000, 1}, 512, 1},
        {{1, 1000}, 1, 512},      {{0.5, 0.5}, 512, 512},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.photo.width << " x " << c.photo.height);
        auto size = EraserUtil::bitmapSize(c.photo);
        ASSERT_TRUE(size);
        EXPECT_EQ(size->width, c.width);
        EXPECT_EQ(size->height, c.height);
    }
    // NAN is in the list because every ordered comparison with it is false, so a plain "is it zero
    // or less" test would let it through.
    for (gfx::Size empty : {gfx::Size{0, 100}, gfx::Size{100, 0}, gfx::Size{-4, 3}, gfx::Size{NAN, 3}})
        EXPECT_FALSE(EraserUtil::bitmapSize(empty));
}

TEST(EraserUtilTest, ANewCutoutBitmapIsOpaqueAndAClearOneTransparent) {
    auto size = EraserUtil::bitmapSize({4000, 3000});
    ASSERT_TRUE(size);
    auto util = blackBitmap(int(size->width), int(size->height));
    ASSERT_TRUE(util);
    EXPECT_EQ(util->pixelsWide(), 512);
    EXPECT_EQ(util->pixelsHigh(), 384);
    ASSERT_EQ(util->bitmapData().size(), 512u * 384 * 4);
    auto image = util->image();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 512);
    EXPECT_EQ(image->pixelHeight(), 384);
    EXPECT_EQ(image->scale(), 1);
    auto converted = image->converted(gfx::Image::Format::RGBA8);
    auto pixels = converted->pixels();
    std::size_t opaque = 0;
    // Starts at byte 3 and goes on by 4, so it visits the alpha bytes alone.
    for (std::size_t i = 3; i < pixels.size(); i += 4)
        opaque += pixels[i] == 255;
    EXPECT_EQ(opaque, 512u * 384);

    // Fractions of a pixel are dropped.
    auto clear = EraserUtil::create(gfx::Color::clear(), 20.9, 10.2);
    ASSERT_TRUE(clear);
    EXPECT_EQ(clear->pixelsWide(), 20);
    EXPECT_EQ(clear->pixelsHigh(), 10);
    for (auto byte : clear->bitmapData())
        ASSERT_EQ(byte, 0);
}

TEST(EraserUtilTest, ABitmapWithoutPixelsIsRefusedNotAborted) {
    EXPECT_FALSE(EraserUtil::create(gfx::Color::black(), 512, 0));
    // 0.9 loses its fraction and becomes a width of 0, so it is refused like a real zero.
    EXPECT_FALSE(EraserUtil::create(gfx::Color::black(), 0.9, 10));
    EXPECT_FALSE(EraserUtil::create(gfx::Color::black(), -5, 10));
    // 1e24 pixels fit neither an int side nor a 64-bit byte count, so the size has to be refused
    // before it is turned into integers.
    EXPECT_FALSE(EraserUtil::create(gfx::Color::black(), 1e12, 1e12));
    auto thin = EraserUtil::create(gfx::Color::black(), 512, 1);
    ASSERT_TRUE(thin);
    EXPECT_EQ(alphaAt(*thin, 511, 0), 255);
}

TEST(EraserUtilTest, ResetLoadsAMaskExactlyOrFillsOpaqueBlack) {
    auto util = blackBitmap(64, 48);
    ASSERT_TRUE(util);
    // Partly erased first, so a blend would show.
    EraserModel model = segment(solidStamp(), 10, {5, 5}, {40, 30});
    util->draw(model);
    // Makes sure the stroke really erased something; otherwise the reset below would prove
    // nothing.
    ASSERT_EQ(alphaAt(*util, 20, 17), 0);

    // No mask means a full one: every pixel becomes opaque black, including those just erased.
    util->reset(nullptr);
    for (std::size_t i = 0; i < util->bitmapData().size(); i += 4) {
        auto px = util->bitmapData().subspan(i, 4);
        ASSERT_EQ(px[0] | px[1] | px[2], 0) << "pixel " << i / 4;
        ASSERT_EQ(px[3], 255) << "pixel " << i / 4;
    }

    // A band of alpha 128 over the top ten rows, transparent below: copied byte for byte, not
    // laid over the black.
    auto band = alphaImage(64, 48, [](int, int y) { return y < 10 ? 128 : 0; });
    // Blending this band over the opaque black would leave alpha 255 everywhere, so 128 and 0 show
    // that the old content was replaced.
    util->reset(band.get());
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            ASSERT_EQ(alphaAt(*util, x, y), y < 10 ? 128 : 0) << x << ", " << y;

    // A smaller mask is stretched over the whole bitmap, still upright.
    auto half = alphaImage(32, 24, [](int, int y) { return y < 12 ? 255 : 0; });
    // Doubling 32 x 24 to 64 x 48 moves the edge from row 12 to row 24. The probes at rows 20 and
    // 28 keep four rows away from it, so smoothing at the edge cannot disturb them, and a flipped
    // image would swap their values.
    util->reset(half.get());
    EXPECT_EQ(alphaAt(*util, 10, 2), 255);
    EXPECT_EQ(alphaAt(*util, 63, 20), 255);
    EXPECT_EQ(alphaAt(*util, 10, 28), 0);
    EXPECT_EQ(alphaAt(*util, 63, 47), 0);
}

TEST(EraserUtilTest, BrushImageIsAHardOrSoftRedDisc) {
    for (double softness : {0.0, 50.0, 100.0}) {
        SCOPED_TRACE(softness);
        // Size 90 at scale 3 gives 270 pixels a side, so the disc has its centre at 135 and a
        // radius of 135 pixels.
        auto brush = brushImage(90, softness);
        ASSERT_TRUE(brush);
        ASSERT_EQ(brush->pixelWidth(), 270);
        ASSERT_EQ(brush->pixelHeight(), 270);
        EXPECT_EQ(brush->scale(), 3);
        auto rgba = brush->converted(gfx::Image::Format::RGBA8);
        // Reads along the middle row, to the right of the centre. The radius must stay below 135,
        // or x would leave the row.
        auto alpha = [&](double radius) {
            const int x = int(135 + radius), y = 135;
            return int(rgba->row(y)[x * 4 + 3]);
        };
        // The corners are outside the disc.
        for (auto [x, y] : {std::pair{0, 0}, std::pair{269, 0}, std::pair{0, 269}, std::pair{269, 269}})
            EXPECT_EQ(rgba->row(y)[x * 4 + 3], 0);
        // Red wherever something shows.
        EXPECT_EQ(rgba->row(135)[135 * 4 + 0], 255);
        EXPECT_EQ(rgba->row(135)[135 * 4 + 1], 0);
        EXPECT_EQ(rgba->row(135)[135 * 4 + 2], 0);
        EXPECT_GE(alpha(0), 253);
        // Softness is the share of the radius that fades: at 50 the disc is solid up to 67.5, at
        // 100 it fades from the centre on, and at 0 it is solid to the rim.
        const double solidTo = 135 * (1 - softness / 100);
        for (double r = 0; r < solidTo - 1; r += 4)
            EXPECT_EQ(alpha(r), 255) << "radius " << r;
        // Linear fade from the end of the solid part to the rim, then nothing.
        for (double r = solidTo + 2; r < 133; r += 4) {
            // Half a pixel is added to measure at the pixel's centre. With softness 100 and r = 2
            // this is 255 * 132.5 / 135, about 250. With softness 0 the divisor would be 0, but
            // then the loop starts at 137 and never runs.
            const double want = 255 * (135 - (r + 0.5)) / (135 - solidTo);
            EXPECT_NEAR(alpha(r), want, 4) << "radius " << r;
        }
        // Radius 134.6 lands on x 269, the last pixel of the row. A soft brush must have nearly
        // faded out there; for a hard one the limit of 255 accepts any value.
        EXPECT_LE(alpha(134.6), softness == 0 ? 255 : 8);
        // Just outside the rim, on the diagonal.
        EXPECT_EQ(rgba->row(232)[232 * 4 + 3], 0);
    }
}

// The stamp centres of a segment, as the spacing rule gives them.
std::vector<gfx::Point> stampCentres(gfx::Point from, gfx::Point to, double size) {
    // Centres start at the first point and stop before the last one. Points that are equal give an
    // empty list, because 0 < 0 fails before anything is divided by d. The size must be above
    // zero, or the step would be 0 and the loop would never end.
    std::vector<gfx::Point> centres;
    const double d = std::hypot(to.x - from.x, to.y - from.y);
    const double step = size * 3 / 43.36;
    for (int i = 0; i * step < d; ++i)
        centres.push_back(from + (to - from) * (i * step / d));
    return centres;
}

TEST(EraserUtilTest, AHardBrushErasesACapsuleOfStampsAndRepairBringsItBack) {
    const gfx::Point from{10, 10}, to{50, 10};
    const auto centres = stampCentres(from, to, 20);
    // The step is 20 * 3 / 43.36 = 1.384, and 40 / 1.384 = 28.9, so i runs from 0 to 28.
    ASSERT_EQ(centres.size(), 29u);
    // With a radius of 10 this last stamp reaches x 58.75, so column 59 must stay untouched. A
    // stamp at the end point itself would reach x 60 and change it.
    EXPECT_NEAR(centres.back().x, 48.74, 0.01);
    auto nearest = [&](int x, int y) {
        double best = 1e9;
        for (auto c : centres)
            best = std::min(best, std::hypot(x + 0.5 - c.x, y + 0.5 - c.y));
        return best;
    };
    // The rim of each 10-pixel stamp, give or take a pixel: judged by pixel centres, whose squares
    // reach a further quarter pixel either way.
    constexpr double kInner = 8.75, kOuter = 11.25;
    // Pixels between the two radii are not judged. An ASSERT in here leaves only the lambda, not
    // the test.
    auto check = [&](EraserUtil& util, int inside, int outside) {
        int inner = 0;
        for (int y = 0; y < util.pixelsHigh(); ++y)
            for (int x = 0; x < util.pixelsWide(); ++x) {
                const double d = nearest(x, y);
                if (d <= kInner) {
                    ASSERT_EQ(alphaAt(util, x, y), inside) << x << ", " << y;
                    ++inner;
                } else if (d >= kOuter) {
                    ASSERT_EQ(alphaAt(util, x, y), outside) << x << ", " << y;
                }
            }
        // Keeps the check from passing on an empty region: the inner capsule covers roughly 900
        // pixels.
        EXPECT_GT(inner, 700);
    };
    EraserModel model = segment(brushImage(90, 0), 20, from, to);

    auto erased = blackBitmap(80, 30);
    ASSERT_TRUE(erased);
    auto image = erased->draw(model);
    ASSERT_TRUE(image);
    check(*erased, 0, 255);
    // The end point is left for the next segment: nothing reaches x 59.
    for (int y = 0; y < 30; ++y)
        EXPECT_EQ(alphaAt(*erased, 59, y), 255);
    // The returned image is the bitmap.
    EXPECT_EQ(int(image->row(10)[30 * 4 + 3]), 0);

    // The same segment on a clear bitmap must give the mirror image of the erased one: opaque
    // inside, transparent outside.
    auto repaired = EraserUtil::create(gfx::Color::clear(), 80, 30);
    ASSERT_TRUE(repaired);
    model.isRepair = true;
    repaired->draw(model);
    check(*repaired, 255, 0);
}

TEST(EraserUtilTest, SegmentsWithoutLengthPointOrBrushChangeNothing) {
    auto util = blackBitmap(40, 40);
    ASSERT_TRUE(util);
    const auto before = bytesOf(*util);
    // This segment would erase if drawn as it is, so in each case below the one changed field is
    // the reason that nothing happens.
    const EraserModel good = segment(solidStamp(), 10, {5, 5}, {30, 30});
    struct Case {
        const char* name;
        EraserModel model;
    };
    std::vector<Case> cases;
    auto add = [&](const char* name, auto change) {
        EraserModel model = good;
        change(model);
        cases.push_back({name, model});
    };
    add("equal points", [](EraserModel& m) { m.currentPoint = m.lastPoint; });
    add("no last point", [](EraserModel& m) { m.lastPoint.reset(); });
    add("no current point", [](EraserModel& m) { m.currentPoint.reset(); });
    add("no brush", [](EraserModel& m) { m.strokeImage.reset(); });
    add("zero size", [](EraserModel& m) { m.strokeSize = 0; });
    add("negative size", [](EraserModel& m) { m.strokeSize = -3; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // draw() still hands back an image when it stamped nothing, so an image is no sign of a
        // change.
        EXPECT_TRUE(util->draw(c.model));
        EXPECT_EQ(bytesOf(*util), before);
    }
    // A real touch on pixel (0, 0) is a point like any other.
    EraserModel corner = good;
    // The points are optional values, so a missing one is told apart by being unset and not by
    // being (0, 0).
    corner.lastPoint = gfx::Point{0, 0};
    corner.currentPoint = gfx::Point{0, 8};
    util->draw(corner);
    EXPECT_EQ(alphaAt(*util, 0, 0), 0);
}

TEST(EraserUtilTest, StampsAreSpacedBySizeTimesThreeOver4336AndStopBeforeTheEnd) {
    // A stamp that is a single opaque pixel in its middle leaves one dot per stamp centre.
    std::vector<std::uint8_t> dot(43 * 43 * 4, 0);
    // The middle of 43 x 43 is pixel (21, 21). Its four bytes are all 255, which is opaque white
    // in a premultiplied format.
    std::fill_n(dot.begin() + (21 * 43 + 21) * 4, 4, std::uint8_t(255));
    auto stamp = gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, 43, 43, std::move(dot));
    auto util = blackBitmap(160, 40);
    ASSERT_TRUE(util);
    // A size of 43.36 makes the spacing exactly 3 pixels. Starting at 10.5 puts the first dot on
    // the centre of pixel 10.
    EraserModel model = segment(stamp, 43.36, {10.5, 20.5}, {110.5, 20.5});
    util->draw(model);
    std::vector<int> dots;
    for (int x = 1; x + 1 < 160; ++x) {
        const int a = alphaAt(*util, x, 20);
        // A dot is a local low in alpha, since the scaled stamp may spill into its neighbours.
        // With <= on the left and < on the right, two equal neighbours count as one dot.
        if (a < 128 && a <= alphaAt(*util, x - 1, 20) && a < alphaAt(*util, x + 1, 20))
            dots.push_back(x);
    }
    // Multiples of 3 below the length of 100 run from 0 to 99, which makes 34 stamps. The last one
    // sits on pixel 109.
    ASSERT_EQ(dots.size(), 34u);
    for (std::size_t i = 0; i < dots.size(); ++i)
        EXPECT_EQ(dots[i], 10 + 3 * int(i));
    // No stamp at the end point itself: beside the last dot, nothing more.
    EXPECT_GT(alphaAt(*util, 110, 20), 200);
    for (int x = 111; x < 160; ++x)
        EXPECT_EQ(alphaAt(*util, x, 20), 255) << x;
}

TEST(EraserUtilTest, OpacityBelowATenthStampsAtFullAlphaOtherwiseAtHalf) {
    struct Case {
        double opacity;
        int alpha;
    };
    // The opacity acts as a switch and not as a factor: 0.1 and 0.7 both leave alpha 128, while 0
    // and 0.05 erase fully.
    for (auto c : {Case{0, 0}, Case{0.05, 0}, Case{0.1, 128}, Case{0.7, 128}}) {
        SCOPED_TRACE(c.opacity);
        auto util = blackBitmap(40, 40);
        ASSERT_TRUE(util);
        // One stamp: the segment is shorter than the spacing.
        EraserModel model = segment(solidStamp(), 20, {20, 20}, {21, 20}, c.opacity);
        util->draw(model);
        EXPECT_NEAR(alphaAt(*util, 20, 20), c.alpha, 1);
        // This pixel is about 10.6 from the centre, outside a disc of radius 10 but inside the
        // 20-pixel square, so the brush image alone decides the shape.
        EXPECT_NEAR(alphaAt(*util, 12, 27), c.alpha, 1);
        EXPECT_EQ(alphaAt(*util, 5, 20), 255);
    }
}

TEST(EraserUtilTest, ClipKeepsTheInsideOfAPath) {
    // A mask with every alpha value, so "unchanged" means something.
    auto ramp = alphaImage(64, 64, [](int x, int y) { return (x * 4 + y) % 256; });
    auto util = blackBitmap(64, 64);
    ASSERT_TRUE(util);

    struct Case {
        const char* name;
        gfx::Path path;
    };
    gfx::Path triangle;
    triangle.moveTo({8, 8});
    triangle.lineTo({56, 8});
    triangle.lineTo({8, 56});
    triangle.closeSubpath();
    // The same square traced twice winds around its inside two times. An even-odd rule would take
    // that for outside; here it must be kept like a single loop.
    gfx::Path twice;
    for (int round = 0; round < 2; ++round) {
        twice.moveTo({8, 8});
        twice.lineTo({56, 8});
        twice.lineTo({56, 56});
        twice.lineTo({8, 56});
        twice.closeSubpath();
    }
    const std::vector<Case> cases{
        {"triangle", triangle}, {"loop drawn twice", twice}, {"empty", gfx::Path{}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clipping changes the bitmap, so each case has to load the ramp again.
        util->reset(ramp.get());
        const auto before = bytesOf(*util);
        auto image = util->clip(c.path);
        ASSERT_TRUE(image);
        int inside = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const gfx::Point centre{x + 0.5, y + 0.5};
                // Pixels the edge crosses are antialiased: judged only a pixel away from it.
                bool in = c.path.contains(centre);
                bool firm = true;
                // A pixel is firm when its centre and the eight points one pixel around it are all
                // on the same side of the path.
                for (double dx : {-1.0, 0.0, 1.0})
                    for (double dy : {-1.0, 0.0, 1.0})
                        firm = firm && c.path.contains({centre.x + dx, centre.y + dy}) == in;
                if (!firm)
                    continue;
                const std::size_t at = (std::size_t(y) * 64 + x) * 4;
                if (in) {
                    ++inside;
                    // All four bytes must stay as they were inside, while outside only the alpha
                    // is looked at.
                    for (int k = 0; k < 4; ++k)
                        ASSERT_EQ(util->bitmapData()[at + k], before[at + k]) << x << ", " << y;
                } else {
                    ASSERT_EQ(alphaAt(*util, x, y), 0) << x << ", " << y;
                }
            }
        // The empty path contains nothing, so the whole mask goes clear and there are no inside
        // pixels to count.
        if (!c.path.isEmpty()) {
            EXPECT_GT(inside, 900);
        }
        EXPECT_EQ(image->pixels().size(), util->bitmapData().size());
    }
}

TEST(EraserUtilTest, StampReportsARectangleHoldingEveryPixelItChanged) {
    struct Case {
        gfx::Point from, to;
        double size;
    };
    // Diagonal both ways, a segment running off the bitmap, a soft brush at a fractional size.
    const Case cases[] = {{{10, 10}, {50, 30}, 20},
                          {{70, 5}, {20, 35}, 9},
                          {{60, 20}, {120, 50}, 21},
                          {{30.4, 17.7}, {31.9, 18.2}, 13.5}};
    for (const auto& c : cases) {
        for (bool repair : {false, true}) {
            auto util = repair ? EraserUtil::create(gfx::Color::clear(), 80, 40) : blackBitmap(80, 40);
            ASSERT_TRUE(util);
            const auto before = bytesOf(*util);
            EraserModel model = segment(brushImage(90, 30), c.size, c.from, c.to);
            model.isRepair = repair;
            const gfx::Rect touched = util->stamp(model);
            const auto after = bytesOf(*util);
            // If nothing changed, the search below would pass whatever rectangle came back.
            ASSERT_NE(before, after);
            // The rectangle has to lie on whole pixels and be cut to the bitmap, even for the
            // segment that runs on to x 120 in a bitmap 80 wide.
            EXPECT_EQ(touched, touched.integral());
            EXPECT_TRUE((gfx::Rect{0, 0, 80, 40}).contains(touched));
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 80; ++x) {
                    const std::size_t at = (std::size_t(y) * 80 + x) * 4;
                    // Checks one direction only: a changed pixel must lie in the rectangle, but
                    // the rectangle may also hold pixels that did not change.
                    if (!std::equal(&before[at], &before[at] + 4, &after[at])) {
                        ASSERT_TRUE(touched.contains(gfx::Point{x + 0.5, y + 0.5})) << x << ", " << y;
                    }
                }
            // draw() stamps the same way and hands back the bitmap.
            auto again = repair ? EraserUtil::create(gfx::Color::clear(), 80, 40) : blackBitmap(80, 40);
            // Drawn on a fresh bitmap, because a second pass over the first one would deepen the
            // soft edge and the bytes would differ.
            auto image = again->draw(model);
            EXPECT_EQ(bytesOf(*again), after);
            ASSERT_TRUE(image);
        }
    }
    // Nothing stamped, nothing reported.
    auto util = blackBitmap(20, 20);
    EXPECT_TRUE(util->stamp(segment(brushImage(90, 0), 10, {5, 5}, {5, 5})).isEmpty());
}

} // namespace

} // namespace cutout
