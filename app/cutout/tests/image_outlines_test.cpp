/*
 * Checks how an image's alpha becomes outlines, and the conversions between alpha and grey images
 * that go with it. Apart from one test that starts from grey bytes, the images are built from a
 * function of x and y, passed to ContoursHandler or a free function, and the points, bounds or
 * bytes are compared with values worked out by hand. For outlines, pointsOf and boundsOf reduce a
 * path to something comparable. The polygon test takes its expected count from tesselo, run on a
 * mask of the same shape.
 */
#include <cutout/ContoursHandler.h>
#include <cutout/ImageProcessing.h>

#include <gfx/Image.h>
#include <gfx/Path.h>
#include <tesselo/contours.h>
#include <tesselo/mask_ops.h>
#include <tesselo/polygon.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <vector>

namespace cutout {

namespace {

// An alpha-only image with alpha(x, y).
std::shared_ptr<gfx::Image> alphaImage(int width, int height, const std::function<int(int, int)>& alpha) {
    std::vector<std::uint8_t> bytes(std::size_t(width) * height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            bytes[std::size_t(y) * width + x] = static_cast<std::uint8_t>(alpha(x, y));
    return gfx::Image::fromMask(bytes, width, height);
}

// The far edges are exclusive: side 40 from 30 covers 30 to 69. The numbers are captured by copy
// because the returned function outlives this call.
std::function<int(int, int)> square(int left, int top, int side) {
    return [=](int x, int y) { return x >= left && x < left + side && y >= top && y < top + side ? 255 : 0; };
}

std::vector<gfx::Point> pointsOf(const gfx::Path& path) {
    std::vector<gfx::Point> points;
    for (const auto& element : path.elements())
        points.push_back(element.points[0]);
    return points;
}

// Starts inside out, so the first point sets all four sides; without points it stays that way and
// matches no real bounds. The comparison is exact, which suits borders that lie on whole pixels.
struct Bounds {
    double left = 1e9, top = 1e9, right = -1e9, bottom = -1e9;
    bool operator==(const Bounds&) const = default;
};

Bounds boundsOf(const std::vector<gfx::Point>& points) {
    Bounds b;
    for (auto p : points) {
        b.left = std::min(b.left, p.x);
        b.top = std::min(b.top, p.y);
        b.right = std::max(b.right, p.x);
        b.bottom = std::max(b.bottom, p.y);
    }
    return b;
}

} // namespace

TEST(ContoursHandler, TracesTheBorderOfTheOpaqueArea) {
    ContoursHandler handler(alphaImage(100, 100, square(30, 30, 40)));
    auto paths = handler.generateBorderWithExpandWidth(0, false);
    ASSERT_TRUE(paths);
    ASSERT_EQ(paths->size(), 1u);
    const auto points = pointsOf(paths->front());
    // The border visits each edge pixel once: 4 × 40 less the 4 corners counted twice is 156.
    EXPECT_EQ(points.size(), 4u * 39);
    EXPECT_EQ(boundsOf(points), (Bounds{30, 30, 69, 69}));
    for (auto p : points)
        EXPECT_TRUE(p.x == 30 || p.x == 69 || p.y == 30 || p.y == 69) << p.x << "," << p.y;
    // Open paths: the last element is a line, never a close.
    EXPECT_EQ(paths->front().elements().front().type, gfx::Path::ElementType::MoveTo);
    EXPECT_EQ(paths->front().elements().back().type, gfx::Path::ElementType::LineTo);
}

// A pixel is reached when its distance to an opaque one is less than the width, so width 5 adds 4
// pixels (30 - 4 = 26, 69 + 4 = 73) and width 1 adds none. Width 5.9 also adds 4 and not 5, so the
// fraction is dropped first.
TEST(ContoursHandler, ExpandingGrowsByStrictDiscs) {
    ContoursHandler handler(alphaImage(100, 100, square(30, 30, 40)));
    const struct {
        double width;
        Bounds bounds;
    } cases[] = {
        {5, {26, 26, 73, 73}}, {1, {30, 30, 69, 69}}, {2, {29, 29, 70, 70}}, {5.9, {26, 26, 73, 73}}};
    for (const auto& c : cases) {
        auto paths = handler.generateBorderWithExpandWidth(c.width, false);
        ASSERT_TRUE(paths);
        ASSERT_EQ(paths->size(), 1u) << c.width;
        EXPECT_EQ(boundsOf(pointsOf(paths->front())), c.bounds) << c.width;
    }
}

TEST(ContoursHandler, OpaqueMeansAlphaAbove100AndHolesHaveBorders) {
    // A ring: alpha 101 outside radius 10 up to 20, a hole inside, alpha 100 (not opaque) elsewhere.
    auto ring = [](int x, int y) {
        // Comparing squared distances needs no root: 400 and 100 stand for the radii 20 and 10,
        // the outer one exclusive.
        const int d2 = (x - 40) * (x - 40) + (y - 40) * (y - 40);
        return d2 < 400 && d2 >= 100 ? 101 : 100;
    };
    ContoursHandler handler(alphaImage(80, 80, ring));
    auto paths = handler.generateBorderWithExpandWidth(0, false);
    ASSERT_TRUE(paths);
    // One path runs along the outer border and one around the hole.
    EXPECT_EQ(paths->size(), 2u);
}

TEST(ContoursHandler, PolygonsUseAToleranceOfAFiftiethOfTheShorterSide) {
    // A 1000 × 500 image: ε = 10. A rectangle with two notches that tell ε 10 from 5 and from 20.
    auto shape = [](int x, int y) {
        if (y < 100 || y >= 400 || x < 100 || x >= 900)
            return 0;
        if (x >= 400 && x < 600 && y < 108)
            return 0;                                       // a notch 8 deep: dropped with ε 10
        return (x >= 400 && x < 600 && y >= 388) ? 0 : 255; // one 12 deep: kept
    };
    auto image = alphaImage(1000, 500, shape);
    ContoursHandler handler(image);
    auto paths = handler.generateBorderWithExpandWidth(0, true);
    ASSERT_TRUE(paths);
    ASSERT_EQ(paths->size(), 1u);

    // The same shape as a plain mask, traced without the handler, gives a count that does not
    // depend on the code under test.
    std::vector<std::uint8_t> mask(1000 * 500);
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 1000; ++x)
            mask[std::size_t(y) * 1000 + x] = shape(x, y) ? 255 : 0;
    TESSELO::Contours contours;
    TESSELO::find_blob_contours(mask.data(), contours, 1000, 500, 1000, 1, 1);
    ASSERT_EQ(contours.size(), 1u);
    auto simplifiedWith = [&](double epsilon) {
        TESSELO::Contour out;
        TESSELO::approx_poly_dp(contours[0], out, epsilon, false);
        return out.size();
    };
    // These two checks give the last one its meaning: if 5 or 20 left as many points as 10, an
    // equal count would not prove the tolerance.
    ASSERT_NE(simplifiedWith(5), simplifiedWith(10));
    ASSERT_NE(simplifiedWith(20), simplifiedWith(10));
    EXPECT_EQ(pointsOf(paths->front()).size(), simplifiedWith(10));
}

TEST(ContoursHandler, NoImageGivesNoneAndNoOpaquePixelAnEmptyList) {
    // No image and no opaque pixel are different answers: here there is no list at all, below
    // there is a list without paths.
    EXPECT_FALSE(ContoursHandler().generateBorderWithExpandWidth(3, true));
    EXPECT_FALSE(ContoursHandler(nullptr).generateBorderWithExpandWidth(3, true));
    auto paths = ContoursHandler(alphaImage(20, 20, [](int, int) {
                     return 100;
                 })).generateBorderWithExpandWidth(3, false);
    ASSERT_TRUE(paths);
    EXPECT_TRUE(paths->empty());
}

TEST(ImageProcessing, ToGrayDataGivesAlphaInUprightPixels) {
    // Every pixel has its own value, 10 to 13 in the first stored row and 14 to 17 in the second,
    // so the order of the result shows the turn.
    auto image = alphaImage(4, 2, [](int x, int y) {
                     return y * 4 + x + 10;
                 })->withScale(2, gfx::Image::Orientation::Right);
    auto alpha = toGrayData(*image);
    ASSERT_TRUE(alpha);
    // Turned a quarter clockwise: 2 × 4, the stored first column reads bottom-up as the first row.
    const std::vector<std::uint8_t> expected{14, 10, 15, 11, 16, 12, 17, 13};
    // Eight stored pixels give eight bytes, so scale 2 plays no part in the size.
    EXPECT_EQ(*alpha, expected);
}

TEST(ImageProcessing, AlphaMaskImageTurnsGreyIntoWhiteWithThatAlpha) {
    const std::vector<std::uint8_t> grey{0, 255, 128, 64};
    auto image = gfx::Image::fromPixels(gfx::Image::Format::Gray8, 2, 2, grey)
                     ->withScale(2, gfx::Image::Orientation::Up);
    auto mask = toAlphaMaskImage(*image);
    ASSERT_TRUE(mask);
    EXPECT_EQ(mask->pixelWidth(), 2);
    EXPECT_EQ(mask->scale(), 2);
    EXPECT_EQ(mask->orientation(), gfx::Image::Orientation::Up);
    const auto rgba = mask->converted(gfx::Image::Format::RGBA8);
    const auto p = rgba->pixels();
    // Where alpha is 0 only the alpha is checked, as a colour cannot show there.
    EXPECT_EQ(p[3], 0);
    EXPECT_EQ((std::vector<int>{p[4], p[5], p[6], p[7]}), (std::vector<int>{255, 255, 255, 255}));
    // Bytes 8 to 10 are the colour of the pixel whose grey was 128; the margin of 2 leaves room
    // for rounding at partial alpha.
    for (int i = 8; i < 11; ++i)
        EXPECT_NEAR(p[i], 255, 2);
    EXPECT_EQ(p[11], 128);
    EXPECT_EQ(p[15], 64);
}

TEST(ImageProcessing, GrayImageWithDilateGrowsByFifteenPixelsWhateverTheRadius) {
    // One opaque pixel at (50, 40) and one at alpha 100 (not opaque) at (10, 10).
    auto image = alphaImage(100, 80, [](int x, int y) {
        return x == 50 && y == 40 ? 101 : x == 10 && y == 10 ? 100 : 0;
    });
    for (double radius : {0.0, 3.0, 40.0}) {
        auto grey = grayImageWithDilate(*image, radius);
        ASSERT_TRUE(grey);
        ASSERT_EQ(grey->format(), gfx::Image::Format::Gray8);
        EXPECT_FALSE(grey->hasAlpha());
        ASSERT_EQ(grey->pixelWidth(), 100);
        ASSERT_EQ(grey->pixelHeight(), 80);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x) {
                // The pixel grows into a square, not a disc: 31 × 31 with its corners, columns 35
                // to 65 and rows 25 to 55, so no image edge cuts it. If alpha 100 counted as
                // opaque, a second square would reach from (0, 0) to (25, 25).
                const bool inside = std::abs(x - 50) <= 15 && std::abs(y - 40) <= 15;
                ASSERT_EQ(grey->row(y)[x], inside ? 255 : 0) << x << "," << y << " radius " << radius;
            }
    }
}

} // namespace cutout
