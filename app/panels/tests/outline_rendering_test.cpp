/*
 * Renders outlines around a contour in five styles (single, dashed, dual, neon and filled
 * polygons) and checks the resulting pixels. Most tests draw a disc, let the contour finder trace
 * it, hand the paths to a renderer and sample the image at polar positions around the centre;
 * squares and a straight line serve where exact sizes matter. The neon renderer draws into a
 * bitmap context that the caller makes first and turns into an image afterwards, while the others
 * return an image themselves. The last test covers absent colours, widths, paths and base images.
 */
#include <panels/BorderRendering.h>

#include <cutout/ContoursHandler.h>

#include <gfx/BitmapContext.h>
#include <gfx/Image.h>
#include <gfx/Path.h>
#include <testkit/Pixels.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace panels {

namespace {

using testkit::Pixel;
using testkit::pixelAt;

// Side, centre and radius belong together: the contour lies 60 from (100, 100), and the outline
// width below works out at 25.92, so a band reaches 12.96 to either side, from about 47 to 73,
// well inside the bitmap.
constexpr int kSide = 200;
constexpr double kCentre = 100;
constexpr double kRadius = 60;
// At screen scale 3 and outline width 0.3.
constexpr double kWidth = 3 * 240 * 0.12 * 0.3;

// A transparent 200 × 200 image with an opaque white disc of radius 60 in the middle.
std::shared_ptr<gfx::Image> discImage() {
    // Starts at zero, so pixels outside the disc stay transparent. A pixel belongs to the disc
    // when its centre, hence the + 0.5, lies within the radius.
    std::vector<std::uint8_t> pixels(std::size_t(kSide) * kSide * 4, 0);
    for (int y = 0; y < kSide; ++y)
        for (int x = 0; x < kSide; ++x)
            if (std::hypot(x + 0.5 - kCentre, y + 0.5 - kCentre) <= kRadius)
                std::fill_n(pixels.begin() + (std::size_t(y) * kSide + x) * 4, 4, 255);
    return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, kSide, kSide, pixels);
}

// Traces the disc without widening it, so the contour lies on the disc's edge. If tracing fails,
// the expectation records it and an empty list is returned, which keeps the caller from reading an
// absent value.
BorderPaths discContours(const std::shared_ptr<gfx::Image>& disc) {
    auto paths = cutout::ContoursHandler(disc).generateBorderWithExpandWidth(0, false);
    EXPECT_TRUE(paths && paths->size() == 1);
    return paths.value_or(BorderPaths{});
}

// The pixel at distance `radius` from the disc's centre in direction `degrees`.
Pixel polar(const gfx::Image& image, double radius, double degrees) {
    // Image rows count downwards, so angles grow clockwise: 90 is the bottom and -90 the top.
    const double angle = degrees * std::numbers::pi / 180;
    return pixelAt(image, kCentre + radius * std::cos(angle), kCentre + radius * std::sin(angle));
}

gfx::Path square(double left, double top, double side) {
    return gfx::Path::rect({left, top, side, side});
}

bool isTransparent(const gfx::Image& image) {
    // Converting first fixes the byte order, so that byte 3 of each pixel is its alpha.
    const auto straight = image.converted(gfx::Image::Format::RGBA8);
    for (int y = 0; y < straight->pixelHeight(); ++y)
        for (int x = 0; x < straight->pixelWidth(); ++x)
            if (straight->row(y)[4 * x + 3] != 0)
                return false;
    return true;
}

const Pixel kRed{255, 0, 0, 255};
const Pixel kBlue{0, 0, 255, 255};
const auto red = gfx::Color::rgb(1, 0, 0);
const auto green = gfx::Color::rgb(0, 1, 0);
const auto blue = gfx::Color::rgb(0, 0, 1);

} // namespace

TEST(OutlineRendering, SinglePaintsABandOfTheWidthAroundTheContourOnly) {
    const auto disc = discImage();
    const auto image = renderSingleBorder(red, kWidth, discContours(disc), disc.get());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), kSide);
    EXPECT_EQ(image->pixelHeight(), kSide);
    for (double degrees : {0.0, 37.0, 90.0, 200.0, 315.0}) {
        // The samples reach 80% of the half width, 10.37 of 12.96, to stay clear of the softened
        // edge. The empty checks below stand 2 beyond that edge for the same reason.
        for (double offset : {-kWidth / 2 * 0.8, -kWidth / 4, 0.0, kWidth / 4, kWidth / 2 * 0.8})
            EXPECT_TRUE(testkit::near(polar(*image, kRadius + offset, degrees), kRed, 2))
                << degrees << "° " << offset;
        // Neither beyond the band outside nor inside: a large contour is not filled.
        EXPECT_EQ(polar(*image, kRadius + kWidth / 2 + 2, degrees).a, 0) << degrees;
        EXPECT_EQ(polar(*image, kRadius - kWidth / 2 - 2, degrees).a, 0) << degrees;
    }
    // The disc spans 120 of 200, or 0.6 of the bitmap, far above the limit for islands, so its
    // middle stays open.
    EXPECT_EQ(pixelAt(*image, kCentre, kCentre).a, 0);
}

// Size is judged by extent and not by area: a side of 40 is 40 / 200 = 0.2 and stays open, while
// 39 / 200 = 0.195 is filled. By area, both squares would be far below a fifth.
TEST(OutlineRendering, IslandsBelowAFifthOfTheBitmapAreFilled) {
    const auto base = discImage();
    // 0.2 exactly is not an island; just below it is.
    const auto image =
        renderSingleBorder(red, 2.0, BorderPaths{square(20, 20, 40), square(120, 120, 39)}, base.get());
    ASSERT_TRUE(image);
    EXPECT_EQ(pixelAt(*image, 40, 40).a, 0);
    EXPECT_TRUE(testkit::near(pixelAt(*image, 139, 139), kRed, 2));
    // The larger square is still outlined; only its filling is left out.
    EXPECT_TRUE(testkit::near(pixelAt(*image, 20, 40), kRed, 2));

    const auto dual =
        renderDualBorder(std::vector{red, blue}, 2.0, BorderPaths{square(120, 120, 39)}, base.get());
    // In the dual style the island is filled with the last colour, the one that also forms the
    // middle of the band.
    EXPECT_TRUE(testkit::near(pixelAt(*dual, 139, 139), kBlue, 2));
}

TEST(OutlineRendering, DashStrokesDashesOfTwiceAndGapsOfThriceTheWidth) {
    const auto base = discImage();
    // A narrower width keeps three full periods on the line: 5 × 10.368 = 51.84 each, 155.52 in
    // total, against a length of 180.
    const double width = kWidth / 2.5; // 10.368
    gfx::Path line;
    line.moveTo({10, 100});
    line.lineTo({190, 100});
    const auto image = renderDashBorder(red, width, BorderPaths{line}, base.get());
    ASSERT_TRUE(image);
    const double dash = 2 * width;
    const double gap = 3 * width;
    for (int i = 0; i < 3; ++i) {
        // Dashes start at 10, 61.84 and 113.68, as the pattern begins with a dash at the line's
        // first point.
        const double start = 10 + i * (dash + gap);
        EXPECT_TRUE(testkit::near(pixelAt(*image, start + dash / 2, 100), kRed, 2)) << i;
        // Round caps reach width / 2 past each end of a dash.
        EXPECT_TRUE(testkit::near(pixelAt(*image, start + dash + width / 2 - 1.5, 100), kRed, 60)) << i;
        // The gap is 31.1 long and the round caps take 5.18 from either end, so its middle must
        // remain empty.
        EXPECT_EQ(pixelAt(*image, start + dash + gap / 2, 100).a, 0) << i;
        EXPECT_EQ(pixelAt(*image, start + dash / 2, 100 + width / 2 + 1.5).a, 0) << i;
    }

    // A contour of a tenth of the bitmap or less is never drawn, even alone.
    EXPECT_TRUE(isTransparent(*renderDashBorder(red, width, BorderPaths{square(90, 90, 20)}, base.get())));
    // 21 / 200 = 0.105 lies just above the limit, whereas 20 / 200 sits exactly on it and is
    // dropped.
    EXPECT_FALSE(isTransparent(*renderDashBorder(red, width, BorderPaths{square(90, 90, 21)}, base.get())));
}

TEST(OutlineRendering, DualHasTheFirstColourOutsideAndTheLastInTheMiddleHalf) {
    const auto disc = discImage();
    const auto image =
        renderDualBorder(std::vector{red, green, blue}, kWidth, discContours(disc), disc.get());
    ASSERT_TRUE(image);
    for (double degrees : {0.0, 120.0, 250.0}) {
        // With the last colour on the middle half, it reaches a quarter of the width, 6.48, to
        // either side. Three eighths, 9.72, falls halfway between that and the band's edge at
        // 12.96, so the first colour shows there.
        EXPECT_TRUE(testkit::near(polar(*image, kRadius + kWidth * 3 / 8, degrees), kRed, 2)) << degrees;
        EXPECT_TRUE(testkit::near(polar(*image, kRadius - kWidth * 3 / 8, degrees), kRed, 2)) << degrees;
        for (double offset : {-kWidth / 8, 0.0, kWidth / 8})
            EXPECT_TRUE(testkit::near(polar(*image, kRadius + offset, degrees), kBlue, 2)) << degrees;
    }
    // An empty colour list still yields an image, only a transparent one; the dereference depends
    // on that.
    EXPECT_TRUE(
        isTransparent(*renderDualBorder(std::vector<gfx::Color>{}, kWidth, discContours(disc), disc.get())));
}

TEST(OutlineRendering, NeonTakesTheGradientOfItsRowAroundAWhiteCore) {
    const auto disc = discImage();
    auto bitmap = makeBorderBitmapContext(disc.get());
    ASSERT_TRUE(bitmap);
    renderNeonBorder(*bitmap, std::vector{red, blue}, kWidth, discContours(disc));
    const auto image = bitmap->makeImage();
    // Band pixels between the core (width / 3) and the band's edge, at several rows.
    for (double degrees : {-90.0, -30.0, 0.0, 45.0, 90.0, 180.0}) {
        for (double offset : {-kWidth / 3, kWidth / 3}) {
            const double angle = degrees * std::numbers::pi / 180;
            const double y = kCentre + (kRadius + offset) * std::sin(angle);
            // The gradient runs down the whole bitmap, not along the contour, and is evaluated at
            // the centre of a pixel row. At -90 degrees with the outer offset, y = 100 - 68.64 =
            // 31.36, so t = 31.5 / 200 = 0.1575 and the pixel wanted is red 215, blue 40.
            const double t = (std::floor(y) + 0.5) / kSide;
            const Pixel want{int(std::lround(255 * (1 - t))), 0, int(std::lround(255 * t)), 255};
            EXPECT_TRUE(testkit::near(polar(*image, kRadius + offset, degrees), want, 6))
                << degrees << "° " << offset << " got " << polar(*image, kRadius + offset, degrees);
        }
        // The core is a third of the width, so it ends 4.32 from the contour; the gradient samples
        // at 8.64 lie outside it and this one in its middle.
        EXPECT_TRUE(testkit::near(polar(*image, kRadius, degrees), testkit::white, 2)) << degrees;
        EXPECT_EQ(polar(*image, kRadius + kWidth / 2 + 2, degrees).a, 0) << degrees;
        EXPECT_EQ(polar(*image, kRadius - kWidth / 2 - 2, degrees).a, 0) << degrees;
    }

    // Three colours: the middle one on the middle row, wherever the contour lies.
    auto three = makeBorderBitmapContext(disc.get());
    // Row 100 has t = 100.5 / 200 = 0.5025, a hair past the middle colour, which the tolerance of
    // 6 absorbs.
    renderNeonBorder(*three, std::vector{red, green, blue}, kWidth, discContours(disc));
    const auto threeImage = three->makeImage();
    EXPECT_TRUE(
        testkit::near(pixelAt(*threeImage, kCentre - kRadius - kWidth / 3, kCentre), testkit::green, 6));
    EXPECT_TRUE(
        testkit::near(pixelAt(*threeImage, kCentre + kRadius + kWidth / 3, kCentre), testkit::green, 6));

    // One colour fills the band with it.
    auto one = makeBorderBitmapContext(disc.get());
    // With a single colour there is no second stop to blend towards, so this guards the case apart
    // from the gradients above.
    renderNeonBorder(*one, std::vector{green}, kWidth, discContours(disc));
    EXPECT_TRUE(testkit::near(polar(*one->makeImage(), kRadius + kWidth / 3, -90), testkit::green, 2));
}

TEST(OutlineRendering, PolygonsAreFilledAndRimmed) {
    const auto disc = discImage();
    const auto image = renderPolygonsBorder(red, kWidth, discContours(disc), disc.get());
    ASSERT_TRUE(image);
    // The same contour that the single style leaves open is filled here whatever its size, and the
    // rim adds half the width outside it.
    EXPECT_TRUE(testkit::near(pixelAt(*image, kCentre, kCentre), kRed, 2));
    EXPECT_TRUE(testkit::near(polar(*image, kRadius + kWidth / 2 * 0.8, 30), kRed, 2));
    EXPECT_EQ(polar(*image, kRadius + kWidth / 2 + 2, 30).a, 0);
}

TEST(OutlineRendering, MissingInputs) {
    const auto disc = discImage();
    const auto paths = discContours(disc);
    // No colour, width or paths: a transparent image of the base's size.
    EXPECT_TRUE(isTransparent(*renderSingleBorder(std::nullopt, kWidth, paths, disc.get())));
    EXPECT_TRUE(isTransparent(*renderSingleBorder(red, std::nullopt, paths, disc.get())));
    EXPECT_TRUE(isTransparent(*renderPolygonsBorder(red, kWidth, std::nullopt, disc.get())));
    // An empty path list must behave the same in these four styles: an image of full size with
    // nothing painted, not a null result.
    for (const auto& image : {renderSingleBorder(red, kWidth, BorderPaths{}, disc.get()),
                              renderDashBorder(red, kWidth, BorderPaths{}, disc.get()),
                              renderDualBorder(std::vector{red}, kWidth, BorderPaths{}, disc.get()),
                              renderPolygonsBorder(red, kWidth, BorderPaths{}, disc.get())}) {
        ASSERT_TRUE(image);
        EXPECT_EQ(image->pixelWidth(), kSide);
        EXPECT_TRUE(isTransparent(*image));
    }
    auto bitmap = makeBorderBitmapContext(disc.get());
    // Without colours the neon renderer must leave the context as it was made, which is
    // transparent.
    renderNeonBorder(*bitmap, std::vector<gfx::Color>{}, kWidth, paths);
    EXPECT_TRUE(isTransparent(*bitmap->makeImage()));

    // No base, or one without width: no image.
    EXPECT_FALSE(renderSingleBorder(red, kWidth, paths, nullptr));
    EXPECT_FALSE(makeBorderBitmapContext(nullptr));
    const auto narrow =
        gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 1, 20, std::vector<std::uint8_t>(80, 255))
            ->withScale(2, gfx::Image::Orientation::Up); // 0.5 × 10 points
    // The base is 1 pixel wide at scale 2, so half a point, and that already counts as no width
    // although it is 10 points high.
    EXPECT_FALSE(renderSingleBorder(red, kWidth, paths, narrow.get()));
}

} // namespace panels
