/*
 * Checks the chain of pictures kept for one layer: the source is scaled down to a thumbnail, the
 * thumbnail is padded by a margin, and a border builder made from the padded picture leads to
 * outlines and shadows. The tests build the chain in that order, then change the border or shadow
 * and look at which pictures are dropped, shared or made again. Counters of blurs and silhouettes
 * tell repeated work from reuse, while sampled pixels show where a shadow lies. The last test
 * covers the export shadow, a static function that needs no such chain.
 */
#include <editor/EditorScale.h>
#include <editor/LayerPictures.h>

#include "support/LayerFixtures.h"

#include <gfx/Image.h>
#include <testkit/Pixels.h>

#include <gtest/gtest.h>

#include <cmath>

namespace editor {

namespace {

using testkit::Pixel;
using testkit::pixelAt;

// 200 × 200, an opaque disc of radius 60 in the middle.
std::shared_ptr<gfx::Image> discImage() {
    // Distances are measured from pixel centres, hence the 0.5. In row 100 the pixel at x = 159 is
    // 59.5 from the middle and opaque, the one at x = 160 is 60.5 away and transparent.
    return fixtures::makeImage(200, 200, [](int x, int y) {
        return std::hypot(x + 0.5 - 100, y + 0.5 - 100) <= 60 ? testkit::white : testkit::transparent;
    });
}

// Padding in thumbnail pixels on each side; it leaves room for an outline or a blur that reaches
// beyond the picture.
constexpr double kMargin = 30;

// Pictures built as a layer builds them: source, derived images, then the border builder.
LayerPictures picturesOf(std::shared_ptr<gfx::Image> image, double blurredRadius = 8) {
    LayerPictures pictures;
    pictures.setOriginalImage(image);
    pictures.setImage(image, kMargin);
    // Comes last because the builder works on the padded thumbnail that setImage has just derived.
    pictures.makeBorderBuilder(blurredRadius);
    return pictures;
}

class LayerPicturesTest : public ::testing::Test {
protected:
    // The scale is global and thumbnail sizes depend on it, so it is pinned for the test and the
    // override is lifted again afterwards.
    void SetUp() override { setEditorScale(3); }
    void TearDown() override { setEditorScale(std::nullopt); }
};

} // namespace

TEST_F(LayerPicturesTest, TheDerivedImagesFollowTheSourceAndTheGivenMargin) {
    // 1440 px wide at s = 3: twice the thumbnail's 720 px.
    const auto pictures = picturesOf(fixtures::solid(1440, 360));
    // 1440 / 720 = 2, and the height follows with 360 / 2 = 180. The margin is added after
    // scaling, so the padded picture is 780 × 240.
    EXPECT_EQ(pictures.imageScale(), 2);
    ASSERT_TRUE(pictures.thumbnailImage());
    EXPECT_EQ(pictures.thumbnailImage()->pixelWidth(), 720);
    EXPECT_EQ(pictures.thumbnailImage()->pixelHeight(), 180);
    ASSERT_TRUE(pictures.thumbnailImageWithExtension());
    EXPECT_EQ(pictures.thumbnailImageWithExtension()->pixelWidth(), 720 + 2 * kMargin);
    EXPECT_EQ(pictures.thumbnailImageWithExtension()->pixelHeight(), 180 + 2 * kMargin);
    // The one blur is the builder's own, made with the default radius of 8.
    EXPECT_EQ(pictures.imageBlurs(), 1);
    ASSERT_TRUE(pictures.borderBuilder());
    EXPECT_EQ(pictures.borderBuilder()->image->pixelWidth(), 720 + 2 * kMargin);

    // Radius 0 traces the padded thumbnail itself.
    const auto unblurred = picturesOf(fixtures::solid(1440, 360), 0);
    EXPECT_EQ(unblurred.imageBlurs(), 0);
    ASSERT_TRUE(unblurred.borderBuilder());
    EXPECT_EQ(unblurred.borderBuilder()->image, unblurred.thumbnailImageWithExtension());
}

TEST_F(LayerPicturesTest, ResettingTheBorderDropsOutlineShadowAndCachesAndTracesAgain) {
    auto pictures = picturesOf(discImage());
    // Two styles are applied in turn so that base paths and dash paths both exist before the
    // reset.
    pictures.updateBorder(panels::BorderStyle::single, {gfx::Color::white()}, 0.3, 8);
    pictures.updateBorder(panels::BorderStyle::dash, {gfx::Color::white()}, 0.3, 8);
    pictures.updateShadow(gfx::Color::black(), 9, true);
    ASSERT_TRUE(pictures.basePaths() && pictures.dashPaths() && pictures.borderImage() &&
                pictures.shadowImage());
    // Kept to tell the builder made by the reset from the one before it.
    const auto builder = pictures.borderBuilder();

    pictures.resetBorder(8);
    EXPECT_FALSE(pictures.basePaths());
    EXPECT_FALSE(pictures.dashPaths());
    EXPECT_FALSE(pictures.borderImage());
    EXPECT_FALSE(pictures.shadowImage());
    // The silhouette is rebuilt on demand by a forced shadow update.
    EXPECT_TRUE(pictures.texture());
    ASSERT_TRUE(pictures.borderBuilder());
    EXPECT_NE(pictures.borderBuilder(), builder);
    // One blur from the first builder and one from its replacement.
    EXPECT_EQ(pictures.imageBlurs(), 2);
}

TEST_F(LayerPicturesTest, TheShadowTakesItsColourAndBlurFromTheCaller) {
    // The left half opaque: a straight edge at x = 30 + 100 in the padded thumbnail.
    auto pictures = picturesOf(fixtures::makeImage(
        200, 100, [](int x, int) { return x < 100 ? testkit::red : testkit::transparent; }));
    // The middle of the 100 px high picture, shifted by the padding: row 80.
    const double row = kMargin + 50;
    struct Case {
        const char* name;
        std::optional<gfx::Color> color;
        double radius;
        bool shows;
        // Alpha just outside the edge: none when sharp, some when blurred.
        bool softEdge;
    };
    const std::vector<Case> cases{
        {"no colour", std::nullopt, 9, false, false},
        {"clear colour", gfx::Color::clear(), 9, false, false},
        {"unblurred", gfx::Color::black(), 0, true, false},
        {"blurred", gfx::Color::black(), 9, true, true},
    };
    // One object runs through all the cases, so the update is forced each time. The two cases
    // without a visible colour come first, while there is no shadow yet.
    for (const auto& c : cases) {
        pictures.updateShadow(c.color, c.radius, true);
        EXPECT_EQ(pictures.shadowImage() != nullptr, c.shows) << c.name;
        EXPECT_EQ(pictures.texture() != nullptr, c.shows) << c.name;
        if (!pictures.shadowImage())
            continue;
        // The shadow is untinted: the colour is applied when shown.
        EXPECT_GT(pixelAt(*pictures.shadowImage(), kMargin + 50, row).a, 250) << c.name;
        // Column 134 is 4 px beyond the edge at 130: a blur of radius 9 reaches it, a sharp shadow
        // leaves it empty. Column 80 above lies deep inside the opaque half.
        EXPECT_EQ(pixelAt(*pictures.shadowImage(), kMargin + 104, row).a > 0, c.softEdge) << c.name;
    }
}

TEST_F(LayerPicturesTest, TakingAnAppearanceSharesThePicturesButNotDashPathsSilhouetteOrCounts) {
    auto source = picturesOf(discImage());
    // Each style leaves its own cached paths behind, so the copy below has base, polygon and dash
    // paths to take or leave.
    source.updateBorder(panels::BorderStyle::single, {gfx::Color::white()}, 0.3, 8);
    source.updateBorder(panels::BorderStyle::polygons, {gfx::Color::white()}, 0.3, 8);
    source.updateBorder(panels::BorderStyle::dash, {gfx::Color::white()}, 0.3, 8);
    source.updateShadow(gfx::Color::black(), 9, true);

    LayerPictures copy;
    copy.takeAppearance(source);
    // Equal pictures here mean the same objects, so taking an appearance renders nothing.
    EXPECT_EQ(copy.originalImage(), source.originalImage());
    EXPECT_EQ(copy.thumbnailImage(), source.thumbnailImage());
    EXPECT_EQ(copy.thumbnailImageWithExtension(), source.thumbnailImageWithExtension());
    EXPECT_EQ(copy.hdImage(), source.hdImage());
    EXPECT_EQ(copy.gpuImage(), source.gpuImage());
    EXPECT_EQ(copy.imageScale(), source.imageScale());
    EXPECT_EQ(copy.borderImage(), source.borderImage());
    EXPECT_EQ(copy.shadowImage(), source.shadowImage());
    EXPECT_EQ(copy.borderBuilder(), source.borderBuilder());
    EXPECT_EQ(copy.basePaths(), source.basePaths());
    EXPECT_EQ(copy.polygonsPaths(), source.polygonsPaths());
    EXPECT_FALSE(copy.dashPaths());
    EXPECT_FALSE(copy.texture());
    // The counters tell of work done by this object, so they start from zero and aren't carried
    // over.
    EXPECT_EQ(copy.imageBlurs(), 0);
    EXPECT_EQ(copy.silhouettes(), 0);

    // The export copy takes the dash paths on their own; scaled, they grow with the pixel scale.
    EXPECT_TRUE(copy.scaledDashPaths(2).empty());
    copy.takeDashPaths(source);
    ASSERT_TRUE(copy.dashPaths());
    const auto scaled = copy.scaledDashPaths(2);
    ASSERT_EQ(scaled.size(), copy.dashPaths()->size());
    ASSERT_FALSE(scaled.empty());
    // The origin doubles along with the size, so the paths are scaled about the picture's corner
    // and not about their own middle: x = 40 with width 10 becomes x = 80 with width 20.
    const auto bounds = copy.dashPaths()->front().bounds();
    const auto grown = scaled.front().bounds();
    EXPECT_NEAR(grown.origin.x, 2 * bounds.origin.x, 1e-6);
    EXPECT_NEAR(grown.size.width, 2 * bounds.size.width, 1e-6);
    EXPECT_NEAR(grown.size.height, 2 * bounds.size.height, 1e-6);
}

TEST_F(LayerPicturesTest, TheExportShadowIsTheTintedBlurredSilhouette) {
    // A red square 20 px wide in the middle of 40 × 40.
    const auto image = fixtures::makeImage(40, 40, [](int x, int y) {
        return x >= 10 && x < 30 && y >= 10 && y < 30 ? testkit::red : testkit::transparent;
    });
    // A missing colour, a clear colour and a missing image each give no shadow at all.
    EXPECT_FALSE(LayerPictures::makeShadowImage(image, nullptr, std::nullopt, 4));
    EXPECT_FALSE(LayerPictures::makeShadowImage(image, nullptr, gfx::Color::clear(), 4));
    EXPECT_FALSE(LayerPictures::makeShadowImage(nullptr, nullptr, gfx::Color::black(), 4));

    const auto shadow = LayerPictures::makeShadowImage(image, nullptr, gfx::Color::rgb(0, 0, 1), 4);
    ASSERT_TRUE(shadow);
    // The middle is 10 px from the nearest edge, too far for the blur to thin it, and it shows the
    // given blue instead of the square's red.
    EXPECT_TRUE(testkit::near(pixelAt(*shadow, 20, 20), testkit::blue, 2));
    // Blurred across the square's edge.
    const int outside = pixelAt(*shadow, 8, 20).a;
    // Column 8 is 2 px outside the square, which starts at x = 10, and column 11 is just inside,
    // so the alpha has to fall from the inside outwards without reaching zero yet.
    EXPECT_GT(outside, 0);
    EXPECT_LT(outside, pixelAt(*shadow, 11, 20).a);
}

} // namespace editor
