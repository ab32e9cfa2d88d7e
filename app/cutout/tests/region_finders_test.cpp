/*
 * Checks the two finders that remove a region around a seed point, MagicHandler with a brush
 * radius and FloodFillHandler with a colour tolerance and an optional radius. Each test paints a
 * small image, gives the handler a seed in image coordinates and reads the alpha of the answer: 0
 * is removed, 255 is kept. Large images are worked on as a reduced copy, so the answer has the
 * size of the copy and not of the input. A seed or tolerance that cannot be used gives a null
 * answer.
 */
#include <cutout/FloodFillHandler.h>
#include <cutout/MagicHandler.h>

#include <gfx/Image.h>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

namespace cutout {

namespace {

using Rgba = std::array<std::uint8_t, 4>;

constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};
constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kClear{0, 0, 0, 0};

// A straight-RGBA image painted by colour(x, y).
std::shared_ptr<gfx::Image> paint(int width, int height, const std::function<Rgba(int, int)>& colour) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const auto c = colour(x, y);
            // The offset is computed as ptrdiff_t, the signed type that iterator arithmetic works
            // with.
            std::copy(c.begin(), c.end(), pixels.begin() + (std::ptrdiff_t(y) * width + x) * 4);
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(pixels));
}

// Alpha of every pixel of an answer, row by row.
std::vector<int> alphas(const gfx::Image& image) {
    // Converting first puts alpha at byte 3 of every four, whatever format the handler answered
    // in.
    const auto rgba = image.converted(gfx::Image::Format::RGBA8);
    std::vector<int> result;
    for (std::size_t i = 3; i < rgba->pixels().size(); i += 4)
        result.push_back(rgba->pixels()[i]);
    return result;
}

int squaredDistance(int x, int y, int cx, int cy) {
    // Squared distances stay whole numbers, so the comparisons with squared radii are exact.
    return (x - cx) * (x - cx) + (y - cy) * (y - cy);
}

std::shared_ptr<gfx::Image> blueWithRedDisc() {
    // The disc has radius 5, 11 pixels across, and its edge pixels at exactly 25 are still red.
    return paint(64, 64, [](int x, int y) { return squaredDistance(x, y, 32, 32) <= 25 ? kRed : kBlue; });
}

} // namespace

TEST(MagicHandler, RemovesTheDiscUnderTheSeedAndKeepsTheBackgroundAroundIt) {
    MagicHandler handler(*blueWithRedDisc());
    // The brush radius of 8 is larger than the disc, so the brush covers blue pixels as well and
    // the colour edge has to stop the removal.
    auto result = handler.magicStartPoint({32, 32}, 8);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->pixelWidth(), 64);
    ASSERT_EQ(result->pixelHeight(), 64);
    const auto alpha = alphas(*result);
    int removedBlue = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int a = alpha[std::size_t(y) * 64 + x];
            ASSERT_TRUE(a == 0 || a == 255) << x << "," << y << " alpha " << a;
            // Red pixels must go and blue ones more than 7 from the centre must stay. The ring in
            // between, such as d2 = 36, is left open, because the boundary line may take some of
            // its pixels; the count below only asks that it takes at least one.
            const int d2 = squaredDistance(x, y, 32, 32);
            if (d2 <= 25) {
                EXPECT_EQ(a, 0) << "red pixel kept at " << x << "," << y;
            } else if (std::sqrt(double(d2)) > 5 + 2) {
                EXPECT_EQ(a, 255) << "blue pixel far from the red edge removed at " << x << "," << y;
            }
            removedBlue += d2 > 25 && a == 0;
        }
    // The boundary line between the two floods lies on the blue side of the edge.
    EXPECT_GT(removedBlue, 0);
}

TEST(MagicHandler, BrushOfRadiusOneRemovesOnlyTheSeed) {
    MagicHandler handler(*blueWithRedDisc());
    // The fractions are cut off: (20.7, 11.2) means pixel (20, 11), not the nearest pixel (21,
    // 11).
    auto result = handler.magicStartPoint({20.7, 11.2}, 1);
    ASSERT_TRUE(result);
    const auto alpha = alphas(*result);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            EXPECT_EQ(alpha[std::size_t(y) * 64 + x], x == 20 && y == 11 ? 0 : 255) << x << "," << y;
}

TEST(MagicHandler, RefusesSeedsOutsideTheImageOrOnRemovedPixels) {
    auto image = paint(40, 30, [](int x, int) { return x < 10 ? kClear : kBlue; });
    MagicHandler handler(*image);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A coordinate is valid from 0 up to but not including the side. 39.9 falls in the last column
    // and answers, 40 does not. -0.5 is refused although cutting off its fraction would give
    // column 0, so the range has to be checked on the raw value. NaN makes every ordering
    // comparison false, so a check written only as "below 0 or too large" would let it through.
    const struct {
        gfx::Point point;
        bool answers;
    } cases[] = {
        {{5, 5}, false},    // transparent pixel
        {{-0.5, 5}, false}, // left of the image
        {{20, -1}, false},  {{40, 5}, false}, {{20, 30}, false},
        {{nan, 5}, false},  {{39, 29}, true}, // last column and row
        {{39.9, 0}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(handler.magicStartPoint(c.point, 6) != nullptr, c.answers) << c.point.x << "," << c.point.y;
    EXPECT_FALSE(MagicHandler().magicStartPoint({1, 1}, 6));
}

TEST(MagicHandler, WorksOnACopyReducedToFitTheSquareAndScalesThePoint) {
    auto image = paint(1024, 512, [](int, int) { return kBlue; });
    MagicHandler handler(*image);
    // 1024 × 512 is halved to 512 × 256. The seed (1000, 500) becomes (500, 250) in the copy,
    // which is alpha index 250 × 512 + 500 below.
    EXPECT_DOUBLE_EQ(handler.scale(), 0.5);
    auto result = handler.magicStartPoint({1000, 500}, 1);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->pixelWidth(), 512);
    ASSERT_EQ(result->pixelHeight(), 256);
    const auto alpha = alphas(*result);
    int removed = 0;
    for (std::size_t i = 0; i < alpha.size(); ++i)
        removed += alpha[i] == 0;
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(alpha[250 * 512 + 500], 0);
}

TEST(MagicHandler, RepeatedCallsOnOneHandlerAreIndependent) {
    MagicHandler handler(*blueWithRedDisc());
    auto first = handler.magicStartPoint({30, 33}, 9);
    // A call with another seed and radius comes in between, so anything it left behind in the
    // handler would show as a difference between first and again.
    auto other = handler.magicStartPoint({10, 10}, 4);
    auto again = handler.magicStartPoint({30, 33}, 9);
    ASSERT_TRUE(first && other && again);
    EXPECT_TRUE(std::equal(first->pixels().begin(), first->pixels().end(), again->pixels().begin(),
                           again->pixels().end()));
}

// Red left of column 20, blue from it on; the brush straddles the edge. What is removed lies inside the
// brush circle (a notch may sit one pixel beyond it), holds the whole inner disc, and never reaches
// more than one pixel into the blue side.
TEST(MagicHandler, ABrushOverAColourEdgeStopsAtTheEdge) {
    auto image = paint(64, 64, [](int x, int) { return x < 20 ? kRed : kBlue; });
    MagicHandler handler(*image);
    // The seed is 3 columns left of the first blue column, and the brush would reach about column
    // 28 if the edge did not stop it.
    const int seedX = 17, seedY = 32, radius = 12;
    auto result = handler.magicStartPoint({double(seedX), double(seedY)}, radius);
    ASSERT_TRUE(result);
    const auto alpha = alphas(*result);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool removed = alpha[std::size_t(y) * 64 + x] == 0;
            const int d2 = squaredDistance(x, y, seedX, seedY);
            // 12 × 12 / 16 is 9, so this inner disc reaches at most 2 pixels from the seed, to
            // column 19, and lies wholly on the red side.
            if (d2 < radius * radius / 16) {
                EXPECT_TRUE(removed) << "inner pixel kept at " << x << "," << y;
            }
            if (removed) {
                EXPECT_LT(d2, (radius + 1) * (radius + 1)) << x << "," << y;
                // Column 20 is the first blue one and the only blue column that may lose pixels.
                EXPECT_LE(x, 20) << "removed beyond the edge at " << x << "," << y;
            }
        }
}

TEST(FloodFillHandler, DiffZeroRemovesExactlyTheConnectedRegionOfTheSeedColour) {
    const auto colour = [](int x, int y) -> Rgba {
        if (x >= 5 && x < 15 && y >= 5 && y < 12)
            return x == 14 && y == 11 ? Rgba{254, 0, 0, 255} : kRed; // one near-red corner
        if (x >= 20 && x < 24 && y >= 20 && y < 24)
            return kRed; // an island of the same colour
        return kBlue;
    };
    auto image = paint(30, 30, colour);
    FloodFillHandler handler(*image);
    // Tolerance 0 takes exact matches only, so the corner with red 254 stays, and the island stays
    // because no red path leads to it. Of the 10 × 7 rectangle 69 pixels go. The radius of 0 sets
    // no limit.
    auto result = handler.floodFillStartPoint({7, 7}, 0, 0);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->pixelWidth(), 30);
    const auto rgba = result->converted(gfx::Image::Format::RGBA8);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x) {
            const auto* p = rgba->row(y) + x * 4;
            const bool region = x >= 5 && x < 15 && y >= 5 && y < 12 && !(x == 14 && y == 11);
            if (region)
                EXPECT_EQ(p[3], 0) << x << "," << y;
            else
                EXPECT_EQ((Rgba{p[0], p[1], p[2], p[3]}), kWhite) << x << "," << y;
        }
}

TEST(FloodFillHandler, RefusesBadSeedsAndTolerances) {
    auto image = paint(40, 30, [](int x, int) { return x < 10 ? kClear : kBlue; });
    FloodFillHandler handler(*image);
    EXPECT_FALSE(handler.floodFillStartPoint({5, 5}, 10, 0));   // transparent pixel
    EXPECT_FALSE(handler.floodFillStartPoint({40, 5}, 10, 0));  // x = width
    EXPECT_FALSE(handler.floodFillStartPoint({20, 30}, 10, 0)); // y = height
    EXPECT_FALSE(handler.floodFillStartPoint({-3, 5}, 10, 0));
    EXPECT_FALSE(handler.floodFillStartPoint({std::numeric_limits<double>::infinity(), 5}, 10, 0));
    // The seed (20, 5) lies on blue and is usable, so the tolerance alone causes these two
    // refusals. Valid values run from 0 to 255, and the upper end is accepted below at the last
    // pixel.
    EXPECT_FALSE(handler.floodFillStartPoint({20, 5}, 256, 0));
    EXPECT_FALSE(handler.floodFillStartPoint({20, 5}, -1, 0));
    EXPECT_TRUE(handler.floodFillStartPoint({39, 29}, 255, 0));
    EXPECT_FALSE(FloodFillHandler().floodFillStartPoint({1, 1}, 10, 0));
}

TEST(FloodFillHandler, ReducedCopyAndRadiusLimit) {
    auto image = paint(1024, 512, [](int, int) { return kBlue; });
    FloodFillHandler handler(*image);
    // Radius 20 image pixels is 10 copy pixels around the seed (500, 250).
    auto result = handler.floodFillStartPoint({1000, 500}, 0, 20);
    ASSERT_TRUE(result);
    ASSERT_EQ(result->pixelWidth(), 512);
    ASSERT_EQ(result->pixelHeight(), 256);
    const auto alpha = alphas(*result);
    EXPECT_EQ(alpha[250 * 512 + 500], 0);
    // Column 480 is 20 copy pixels from the seed, twice the reduced radius, so it must be kept.
    EXPECT_EQ(alpha[250 * 512 + 480], 255);
    EXPECT_EQ(alpha[10 * 512 + 10], 255);
    // Without a radius the whole copy goes.
    auto all = handler.floodFillStartPoint({1000, 500}, 0, 0);
    ASSERT_TRUE(all);
    for (int a : alphas(*all))
        ASSERT_EQ(a, 0);
}

} // namespace cutout
