/*
 * Checks rectangle and affine-transform arithmetic against results worked out by hand. Cases whose
 * arithmetic is exact compare with EXPECT_EQ, while those that pass through sines, cosines or an
 * inverse use the expectNear overloads, which accept a difference of 1e-9 in each component. The
 * tests share no state and can run in any order. A null rectangle, the result where nothing is in
 * common, is kept apart from an empty one, which still has a position but no area.
 */
#include <gfx/AffineTransform.h>
#include <gfx/EdgeInsets.h>
#include <gfx/Rect.h>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace gfx;

namespace {

void expectNear(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

// Reads the stored size rather than width() and height(), which report a size of -4 as 4, so a
// flipped rectangle does not pass for its standardised form.
void expectNear(const Rect& actual, const Rect& expected) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9);
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9);
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9);
}

void expectNear(const AffineTransform& t, const AffineTransform& u) {
    EXPECT_NEAR(t.a, u.a, 1e-9);
    EXPECT_NEAR(t.b, u.b, 1e-9);
    EXPECT_NEAR(t.c, u.c, 1e-9);
    EXPECT_NEAR(t.d, u.d, 1e-9);
    EXPECT_NEAR(t.tx, u.tx, 1e-9);
    EXPECT_NEAR(t.ty, u.ty, 1e-9);
}

} // namespace

TEST(Rect, EdgesOfNegativeSizesAreStandardised) {
    // The rectangle extends back from its origin: x runs from 10 - 4 = 6 to 10, y from 20 - 6 = 14
    // to 20.
    Rect r{10, 20, -4, -6};
    EXPECT_EQ(r.minX(), 6);
    EXPECT_EQ(r.maxX(), 10);
    EXPECT_EQ(r.minY(), 14);
    EXPECT_EQ(r.maxY(), 20);
    EXPECT_EQ(r.width(), 4);
    EXPECT_EQ(r.height(), 6);
    EXPECT_EQ(r.midX(), 8);
    EXPECT_EQ(r.midY(), 17);
    EXPECT_EQ(r.standardized(), (Rect{6, 14, 4, 6}));
}

TEST(Rect, ContainsIsHalfOpen) {
    Rect r{0, 0, 10, 10};
    struct Case {
        Point p;
        bool inside;
    } cases[] = {
        {{0, 0}, true},   {{9.999, 9.999}, true}, {{10, 5}, false},
        {{5, 10}, false}, {{-0.001, 5}, false},   {{5, 5}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(r.contains(c.p), c.inside) << c.p.x << "," << c.p.y;
    // For a rectangle the far edge is inclusive: 2 + 8 = 10 still fits, 2 + 9 = 11 does not.
    EXPECT_TRUE(r.contains(Rect{2, 2, 8, 8}));
    EXPECT_FALSE(r.contains(Rect{2, 2, 9, 8}));
    EXPECT_FALSE(Rect::null().contains(Point{0, 0}));
}

TEST(Rect, IntersectionAndUnion) {
    Rect a{0, 0, 10, 10};
    EXPECT_EQ(a.intersection({5, 5, 10, 10}), (Rect{5, 5, 5, 5}));
    EXPECT_TRUE(a.intersects({5, 5, 10, 10}));

    // Touching edges: a zero-width common part, no overlap.
    Rect touching = a.intersection({10, 0, 5, 5});
    EXPECT_FALSE(touching.isNull());
    EXPECT_TRUE(touching.isEmpty());
    EXPECT_FALSE(a.intersects({10, 0, 5, 5}));

    EXPECT_TRUE(a.intersection({20, 20, 1, 1}).isNull());
    EXPECT_FALSE(a.intersects({20, 20, 1, 1}));

    // The union spans x 0 to 21 and y -5 to 10. A null operand adds nothing to a union but makes
    // an intersection null.
    EXPECT_EQ(a.unionWith({20, -5, 1, 1}), (Rect{0, -5, 21, 15}));
    EXPECT_EQ(a.unionWith(Rect::null()), a);
    EXPECT_EQ(Rect::null().unionWith(a), a);
    EXPECT_TRUE(Rect::null().intersection(a).isNull());
}

TEST(Rect, InsetsOffsetsAndIntegral) {
    Rect r{10, 10, 20, 10};
    EXPECT_EQ(r.insetBy(2, 3), (Rect{12, 13, 16, 4}));
    EXPECT_EQ(r.insetBy(-1, -1), (Rect{9, 9, 22, 12}));
    // Taking 6 from top and bottom leaves 10 - 12 = -2; a negative remainder gives null, not a
    // flipped rectangle.
    EXPECT_TRUE(r.insetBy(0, 6).isNull());
    // The insets are top, left, bottom, right: width 20 - 2 - 4 = 14, height 10 - 1 - 3 = 6.
    EXPECT_EQ(r.inset(EdgeInsets{1, 2, 3, 4}), (Rect{12, 11, 14, 6}));
    EXPECT_EQ(r.offsetBy(-10, 5), (Rect{0, 15, 20, 10}));
    // Edges move outwards to whole numbers: x 0.5 to 1.7 becomes 0 to 2, y -0.5 to 0.5 becomes -1
    // to 1.
    EXPECT_EQ((Rect{0.5, -0.5, 1.2, 1.0}).integral(), (Rect{0, -1, 2, 2}));
    EXPECT_EQ((Rect{1, 2, 3, 4}).integral(), (Rect{1, 2, 3, 4}));
    EXPECT_TRUE(Rect::null().offsetBy(1, 1).isNull());
}

TEST(AffineTransform, ApplyFollowsRowVectorConvention) {
    AffineTransform t{1, 2, 3, 4, 5, 6};
    // x' = a x + c y + tx, y' = b x + d y + ty
    EXPECT_EQ(t.apply(Point{1, 1}), (Point{9, 12}));
    // A size takes only the linear part, 1 + 3 and 2 + 4, without tx and ty.
    EXPECT_EQ(t.apply(Size{1, 1}), (Size{4, 6}));
    // Positive angles turn +x towards +y (clockwise on a y-down screen).
    expectNear(AffineTransform::rotation(std::numbers::pi / 2).apply(Point{1, 0}), Point{0, 1});
}

TEST(AffineTransform, ConcatenationAppliesLeftOperandFirst) {
    auto move = AffineTransform::translation(10, 0);
    auto scale = AffineTransform::scale(2, 3);
    // Moving first gives (1 + 10) * 2 = 22; scaling first gives 1 * 2 + 10 = 12.
    EXPECT_EQ(move.concatenating(scale).apply(Point{1, 1}), (Point{22, 3}));
    EXPECT_EQ(scale.concatenating(move).apply(Point{1, 1}), (Point{12, 3}));
    // The builder forms apply the new operation before the existing transform.
    EXPECT_EQ(scale.translatedBy(10, 0), move.concatenating(scale));
    EXPECT_EQ(move.scaledBy(2, 3), scale.concatenating(move));
    expectNear(move.rotatedBy(0.3), AffineTransform::rotation(0.3).concatenating(move));
}

TEST(AffineTransform, InverseUndoesTheTransform) {
    AffineTransform transforms[] = {
        AffineTransform::identity(),
        AffineTransform::translation(-3, 7),
        AffineTransform::scale(2, -0.5).rotatedBy(0.7).translatedBy(4, 9),
        AffineTransform{1, 2, 3, 4, 5, 6},
    };
    for (const auto& t : transforms) {
        ASSERT_TRUE(t.isInvertible());
        expectNear(t.concatenating(t.inverted()), AffineTransform::identity());
        expectNear(t.inverted().apply(t.apply(Point{3.5, -2})), Point{3.5, -2});
    }
    AffineTransform singular = AffineTransform::scale(0, 1);
    EXPECT_FALSE(singular.isInvertible());
    // A transform without an inverse comes back unchanged, so callers have to ask isInvertible()
    // to tell the cases apart.
    EXPECT_EQ(singular.inverted(), singular);
    EXPECT_TRUE(AffineTransform{}.isIdentity());
    EXPECT_FALSE(AffineTransform::translation(1, 0).isIdentity());
}

TEST(AffineTransform, RectIsMappedToTheBoundingBoxOfItsCorners) {
    Rect r{0, 0, 4, 2};
    EXPECT_EQ(AffineTransform::translation(1, 2).apply(r), (Rect{1, 2, 4, 2}));
    // Mirroring swaps the left and right corners, yet the result has a positive width: x runs from
    // -4 to 0.
    EXPECT_EQ(AffineTransform::scale(-1, 2).apply(r), (Rect{-4, 0, 4, 4}));
    expectNear(AffineTransform::rotation(std::numbers::pi / 2).apply(r), Rect{-2, 0, 2, 4});
    // 45°: a square of side s covers s·√2 on both axes, centred where the centre lands.
    double s = std::sqrt(2.0);
    Rect square{-1, -1, 2, 2};
    expectNear(AffineTransform::rotation(std::numbers::pi / 4).apply(square), Rect{-s, -s, 2 * s, 2 * s});
    EXPECT_TRUE(AffineTransform::scale(2, 2).apply(Rect::null()).isNull());
}
