/*
 * Checks the arithmetic by which LayerGeometry places a layer and its shadow, measures the area
 * they cover, finds the device scale, mirrors pictures and fits a size into a box. Expected values
 * are worked out by hand from simple transforms. The order in which transforms are joined matters
 * throughout: a.concatenating(b) applies a first and b second.
 */
#include <editor/LayerGeometry.h>

#include <gfx/Image.h>

#include <gtest/gtest.h>

#include <numbers>
#include <vector>

namespace editor {

namespace {

// A rotation by a quarter turn goes through sine and cosine, which miss 0 and 1 by a tiny amount,
// hence a tolerance instead of equality.
void expectNear(const gfx::Rect& actual, const gfx::Rect& expected, const char* name) {
    EXPECT_NEAR(actual.origin.x, expected.origin.x, 1e-9) << name;
    EXPECT_NEAR(actual.origin.y, expected.origin.y, 1e-9) << name;
    EXPECT_NEAR(actual.size.width, expected.size.width, 1e-9) << name;
    EXPECT_NEAR(actual.size.height, expected.size.height, 1e-9) << name;
}

// The rectangle is centred on the origin, so a transform's translation is where the layer's centre
// lands.
const gfx::Rect kLayerRect{-10, -10, 20, 20};
const gfx::AffineTransform kOffset = gfx::AffineTransform::translation(14, 14);

} // namespace

// The shadow is leaned first, then moved by its offset, then placed with the layer.
TEST(LayerGeometryTest, TheShadowIsLeanedThenOffsetThenPlaced) {
    LayerGeometry geometry;
    geometry.transform = gfx::AffineTransform::rotation(std::numbers::pi / 2)
                             .concatenating(gfx::AffineTransform::translation(100, 50));
    geometry.translationTransform = kOffset;
    geometry.bevelTransform = gfx::AffineTransform::scale(2, 1);
    // (3, 0) leans to (6, 0), moves to (20, 14), turns a quarter clockwise to (-14, 20), lands at (86, 70).
    const auto point = geometry.shadowPlacement().apply(gfx::Point{3, 0});
    EXPECT_NEAR(point.x, 86, 1e-9);
    EXPECT_NEAR(point.y, 70, 1e-9);

    // Equal placements from different parts: the lean's translation can stand in for the offset.
    LayerGeometry other = geometry;
    // With the offset gone, the lean must carry it: {2, 0, 0, 1, 14, 14} takes (3, 0) to (20, 14),
    // the same point that scaling and then offsetting gave.
    other.translationTransform = gfx::AffineTransform::identity();
    other.bevelTransform = gfx::AffineTransform{2, 0, 0, 1, 14, 14};
    EXPECT_EQ(other.shadowPlacement(), geometry.shadowPlacement());
}

TEST(LayerGeometryTest, TheDrawnAreaCoversTheLayerAndItsShadow) {
    struct Case {
        const char* name;
        gfx::AffineTransform transform;
        bool withShadow;
        gfx::Rect expected;
    };
    // Scaled by 2 the layer spans 80 to 120 across and 30 to 70 down. Its shadow lies 28 further
    // on both axes, up to 148 and 98, so the union is 68 wide and high. In the turned case the
    // shadow spans -24 to -4 across and 4 to 24 down, and the union with -10 to 10 is 34 by 34.
    const std::vector<Case> cases{
        {"placed, no shadow", gfx::AffineTransform{2, 0, 0, 2, 100, 50}, false, {80, 30, 40, 40}},
        // The shadow's offset is in the layer's points: scaled by 2 with it.
        {"placed, with shadow", gfx::AffineTransform{2, 0, 0, 2, 100, 50}, true, {80, 30, 68, 68}},
        // A quarter turn clockwise takes the offset (14, 14) to (-14, 14).
        {"turned, with shadow",
         gfx::AffineTransform::rotation(std::numbers::pi / 2),
         true,
         {-24, -10, 34, 34}},
    };
    for (const auto& c : cases) {
        const LayerGeometry geometry{c.transform, false, kOffset, {}};
        expectNear(geometry.drawnArea(kLayerRect, c.withShadow), c.expected, c.name);
    }
}

TEST(LayerGeometryTest, TheDeviceScaleIsTheLongerStretchWhateverTheTurn) {
    struct Case {
        const char* name;
        gfx::AffineTransform transform;
        gfx::AffineTransform ctm;
        double expected;
    };
    // Stretching comes before turning, so the axes keep lengths 2 and 3 after the turn and the
    // longer one gives 3. A bitmap scale of 4 then makes it 12.
    const auto turned = gfx::AffineTransform::scale(2, 3).concatenating(gfx::AffineTransform::rotation(0.7));
    const std::vector<Case> cases{
        {"identity", {}, {}, 1},
        {"layer stretched", gfx::AffineTransform::scale(2, 3), {}, 3},
        {"layer stretched and turned", turned, {}, 3},
        {"bitmap scale too", turned, gfx::AffineTransform::scale(4, 4), 12},
        {"moving changes nothing", gfx::AffineTransform{2, 0, 0, 2, 500, -300}, {}, 2},
    };
    for (const auto& c : cases) {
        const LayerGeometry geometry{c.transform, false, {}, {}};
        EXPECT_NEAR(geometry.deviceScale(c.ctm), c.expected, 1e-9) << c.name;
    }
}

TEST(LayerGeometryTest, AFlippedLayerShowsItsPicturesMirrored) {
    const auto image = gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 2, 1,
                                              std::vector<std::uint8_t>{255, 0, 0, 255, 0, 0, 255, 255});
    ASSERT_TRUE(image);
    LayerGeometry geometry;
    EXPECT_EQ(geometry.mirrorScale(), 1);
    // Without a flip the same image object comes back, not an equal copy.
    EXPECT_EQ(geometry.mirrored(image), image);

    geometry.isFlip = true;
    EXPECT_EQ(geometry.mirrorScale(), -1);
    const auto mirrored = geometry.mirrored(image);
    ASSERT_TRUE(mirrored);
    // The mirroring shows in the orientation, and the scale has to survive so that the picture
    // keeps its size in points.
    EXPECT_EQ(mirrored->orientation(), gfx::Image::Orientation::UpMirrored);
    EXPECT_EQ(mirrored->scale(), image->scale());
    // A flipped layer without a picture gives null.
    EXPECT_FALSE(geometry.mirrored(nullptr));
}

TEST(LayerGeometryTest, FitScaleFitsTheLongerSideRelativeToTheBox) {
    // The smaller of the two side ratios wins: 50/100 against 50/50 gives 0.5, 300/100 against
    // 50/50 gives 1, and 200/40 against 200/80 gives 2.5. The last one shows that small pictures
    // are enlarged.
    EXPECT_DOUBLE_EQ(LayerGeometry::fitScale({100, 50}, 50, 50), 0.5);
    EXPECT_DOUBLE_EQ(LayerGeometry::fitScale({100, 50}, 300, 50), 1);
    EXPECT_DOUBLE_EQ(LayerGeometry::fitScale({40, 80}, 200, 200), 2.5);
}

} // namespace editor
