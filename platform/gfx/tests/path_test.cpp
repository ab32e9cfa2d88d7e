/*
 * Checks path geometry by building small paths and reading back their bounds, elements, current
 * point and hit tests against values worked out by hand. Where the winding direction or the choice
 * of corners matters, the path is also filled into an image and the alpha of single pixels is
 * read, so that geometry and rasteriser have to agree. The tests share no state beyond one helper
 * that compares rectangles. Angles and directions assume a y-down screen.
 */
#include <gfx/Path.h>

#include <gfx/Color.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>
#include <gfx/RectCorner.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace gfx;

namespace {

// Compares the four edges rather than origin and size, with a tolerance because bounds of curves
// come out of floating-point arithmetic.
void expectRectNear(const Rect& a, const Rect& b, double tolerance = 1e-6) {
    EXPECT_NEAR(a.minX(), b.minX(), tolerance);
    EXPECT_NEAR(a.minY(), b.minY(), tolerance);
    EXPECT_NEAR(a.maxX(), b.maxX(), tolerance);
    EXPECT_NEAR(a.maxY(), b.maxY(), tolerance);
}

} // namespace

TEST(Path, ShapesHaveTightBounds) {
    expectRectNear(Path::rect({1, 2, 3, 4}).bounds(), {1, 2, 3, 4});
    expectRectNear(Path::ellipse({10, 20, 30, 40}).bounds(), {10, 20, 30, 40});
    // A radius of 100 cannot fit a 10 by 6 rectangle; the outline must still stay within it and
    // touch all four sides.
    expectRectNear(Path::roundedRect({0, 0, 10, 6}, 100).bounds(), {0, 0, 10, 6});
    Path arc;
    arc.addArc({0, 0}, 10, 0, std::numbers::pi, true); // lower half on a y-down screen
    expectRectNear(arc.bounds(), {-10, 0, 20, 10});
    Path quad;
    quad.moveTo({0, 0});
    // The end point comes first, then the control. With both ends at y 0 the height is 2t(1 - t) *
    // 10, which peaks at 5 when t is 0.5, so bounds taken from the control point would wrongly
    // give 10.
    quad.quadCurveTo({10, 0}, {5, 10}); // peak at half the control height
    expectRectNear(quad.bounds(), {0, 0, 10, 5});
    EXPECT_TRUE(Path().bounds().isNull());
}

TEST(Path, ArcDirectionAndSweep) {
    // Clockwise from 0 to π/2 is a quarter; counter-clockwise is the other three quarters.
    Path quarter;
    quarter.addArc({0, 0}, 1, 0, std::numbers::pi / 2, true);
    expectRectNear(quarter.bounds(), {0, 0, 1, 1});
    Path rest;
    // The angles are those of the quarter above; only the flag differs. The arc now leaves (1, 0)
    // towards negative y and passes all four extremes before it ends at (0, 1).
    rest.addArc({0, 0}, 1, 0, std::numbers::pi / 2, false);
    expectRectNear(rest.bounds(), {-1, -1, 2, 2});
    ASSERT_TRUE(rest.currentPoint());
    EXPECT_NEAR(rest.currentPoint()->x, 0, 1e-9);
    EXPECT_NEAR(rest.currentPoint()->y, 1, 1e-9);
    // Points on the arc stay on the circle.
    for (const auto& e : rest.elements())
        if (e.type == Path::ElementType::CurveTo) {
            // The third point of a curve element is its end. The first two are control points,
            // which do not lie on the circle.
            EXPECT_NEAR(std::hypot(e.points[2].x, e.points[2].y), 1, 1e-9);
        }
}

TEST(Path, ContainsFollowsTheFillRule) {
    Path rings = Path::rect({0, 0, 10, 10});
    rings.addRect({3, 3, 4, 4}); // same direction: winding 2 inside
    EXPECT_TRUE(rings.contains({5, 5}, FillRule::NonZero));
    EXPECT_FALSE(rings.contains({5, 5}, FillRule::EvenOdd));
    EXPECT_TRUE(rings.contains({1, 1}, FillRule::EvenOdd));
    EXPECT_FALSE(rings.contains({11, 5}));
    Path circle = Path::ellipse({0, 0, 10, 10});
    EXPECT_TRUE(circle.contains({5, 5}));
    // The point is inside the bounding box but about 6.4 from the centre, beyond the radius of 5.
    EXPECT_FALSE(circle.contains({0.5, 0.5}));
    // Open subpaths count as closed.
    Path triangle;
    triangle.moveTo({0, 0});
    triangle.lineTo({10, 0});
    triangle.lineTo({0, 10});
    // The missing third side is the line x + y = 10: a sum of 4 lies inside, a sum of 16 outside.
    EXPECT_TRUE(triangle.contains({2, 2}));
    EXPECT_FALSE(triangle.contains({8, 8}));
}

TEST(Path, TransformsMoveEveryPoint) {
    Path p = Path::rect({0, 0, 2, 1});
    // The scale applies first, then the translation: the corner (2, 1) becomes (4, 3), then (5,
    // 4). In the other order the origin would land on (2, 3) instead of (1, 1).
    Path moved =
        p.transformed(AffineTransform::scale(2, 3).concatenating(AffineTransform::translation(1, 1)));
    expectRectNear(moved.bounds(), {1, 1, 4, 3});
    EXPECT_NE(moved, p);
    Path combined;
    combined.addPath(p);
    combined.addPath(moved);
    expectRectNear(combined.bounds(), {0, 0, 5, 4});
    EXPECT_EQ(combined.elements().size(), p.elements().size() * 2);
}

TEST(Path, LinesWithoutAStartBeginASubpath) {
    Path p;
    // With no current point, the first line only sets the start and adds no segment.
    p.lineTo({3, 4});
    ASSERT_EQ(p.elements().size(), 1u);
    EXPECT_EQ(p.elements()[0].type, Path::ElementType::MoveTo);
    p.lineTo({5, 4});
    p.closeSubpath();
    // Closing returns the current point to the start of the subpath, not to the last point drawn.
    EXPECT_EQ(p.currentPoint(), (Point{3, 4}));
}

TEST(Path, ReversedRunsEachSubpathBackwards) {
    gfx::Path path;
    path.moveTo({0, 0});
    path.lineTo({10, 0});
    // The call takes the end point before the two controls, while an element stores the controls
    // first and the end last. The expected list below uses the stored order.
    path.curveTo({20, 10}, {12, 0}, {20, 8});
    path.quadCurveTo({0, 10}, {10, 20});
    path.closeSubpath();
    path.moveTo({50, 50});
    path.lineTo({60, 50});

    using Type = gfx::Path::ElementType;
    // Subpaths keep their order, and each starts from its former last point. The curve from (10,
    // 0) to (20, 10) now ends at (10, 0) with its controls swapped, and the close stays last.
    std::vector<gfx::Path::Element> expected = {
        {Type::MoveTo, {{0, 10}}},
        {Type::QuadCurveTo, {{10, 20}, {20, 10}}},
        {Type::CurveTo, {{20, 8}, {12, 0}, {10, 0}}},
        {Type::LineTo, {{0, 0}}},
        {Type::CloseSubpath, {}},
        {Type::MoveTo, {{60, 50}}},
        {Type::LineTo, {{50, 50}}},
    };
    EXPECT_EQ(path.reversed().elements(), expected);
    EXPECT_EQ(path.reversed().reversed().elements().size(), path.elements().size());
    EXPECT_EQ(path.reversed().bounds(), path.bounds());
    EXPECT_TRUE(gfx::Path().reversed().isEmpty());
}

TEST(Path, AReversedInnerOutlineCutsAHoleWithTheNonZeroRule) {
    gfx::Path ring = gfx::Path::rect({10, 10, 80, 80});
    // The inner rectangle winds against the outer one, so the windings cancel to 0 in the middle.
    // Without the reversal they add up to 2, and the non-zero rule fills it.
    ring.addPath(gfx::Path::rect({30, 30, 40, 40}).reversed());
    gfx::Path same = gfx::Path::rect({10, 10, 80, 80});
    same.addPath(gfx::Path::rect({30, 30, 40, 40}));

    auto alphaAt = [](const gfx::Path& path, int x, int y) {
        auto image = gfx::ImageRenderer({100, 100}).image([&](gfx::Context& context) {
            context.setFillColor(gfx::Color::rgb(0, 0, 0));
            context.fillPath(path, gfx::FillRule::NonZero);
        });
        // Converting to RGBA8 first fixes the channel order, so that byte 3 of a pixel is its
        // alpha.
        return int(image->converted(gfx::Image::Format::RGBA8)->row(y)[x * 4 + 3]);
    };
    EXPECT_EQ(alphaAt(ring, 50, 50), 0) << "the hole";
    EXPECT_EQ(alphaAt(ring, 20, 50), 255) << "the ring";
    EXPECT_EQ(alphaAt(ring, 5, 5), 0) << "outside";
    EXPECT_EQ(alphaAt(same, 50, 50), 255) << "wound the same way, the inner rectangle stays filled";
    EXPECT_TRUE(ring.contains({20, 50}));
    EXPECT_FALSE(ring.contains({50, 50}));
}

TEST(Path, RoundedRectRoundsOnlyTheChosenCorners) {
    using gfx::Path;
    const gfx::Rect box{0, 0, 100, 40};
    // Each rounded corner adds one curve, so the count tells how many corners were rounded.
    auto curves = [](const Path& path) {
        int count = 0;
        for (const auto& element : path.elements())
            count += element.type == Path::ElementType::CurveTo;
        return count;
    };
    EXPECT_EQ(gfx::roundedRect(box, 8, gfx::AllCorners).elements(), Path::roundedRect(box, 8).elements());
    EXPECT_EQ(curves(gfx::roundedRect(box, 8, gfx::TopLeft | gfx::TopRight)), 2);
    EXPECT_EQ(curves(gfx::roundedRect(box, 8, gfx::BottomRight)), 1);
    EXPECT_EQ(gfx::roundedRect(box, 8, 0).elements(), Path::rect(box).elements());
    EXPECT_EQ(gfx::roundedRect(box, 8, gfx::BottomLeft).bounds(), box);

    auto alphaAt = [](const Path& path, int x, int y) {
        auto image = gfx::ImageRenderer({100, 40}).image([&](gfx::Context& context) {
            context.setFillColor(gfx::Color::rgb(0, 0, 0));
            context.fillPath(path, gfx::FillRule::NonZero);
        });
        return int(image->converted(gfx::Image::Format::RGBA8)->row(y)[x * 4 + 3]);
    };
    struct Probe {
        unsigned corners;
        int topLeft, topRight, bottomLeft, bottomRight; // alpha one point in from each corner
    };
    // With a radius of 8, even the innermost point of a corner pixel, (1, 1), is about 9.9 from
    // the arc's centre at (8, 8). A rounded corner therefore leaves alpha 0 there and a square one
    // 255, with no partly covered value between.
    for (const Probe& probe : {Probe{gfx::TopLeft | gfx::TopRight, 0, 0, 255, 255},
                               Probe{gfx::BottomLeft | gfx::BottomRight, 255, 255, 0, 0},
                               Probe{gfx::TopRight | gfx::BottomLeft, 255, 0, 0, 255}}) {
        const Path path = gfx::roundedRect(box, 8, probe.corners);
        SCOPED_TRACE(probe.corners);
        EXPECT_EQ(alphaAt(path, 0, 0), probe.topLeft);
        EXPECT_EQ(alphaAt(path, 99, 0), probe.topRight);
        EXPECT_EQ(alphaAt(path, 0, 39), probe.bottomLeft);
        EXPECT_EQ(alphaAt(path, 99, 39), probe.bottomRight);
        EXPECT_EQ(alphaAt(path, 50, 20), 255);
    }
}
