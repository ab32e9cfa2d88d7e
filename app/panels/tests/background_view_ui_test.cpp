/*
 * Exercises the background view inside a headless window, checking both its state and its rendered
 * pixels. A test calls setBackground with a photo, a list of colour texts and a pair of gradient
 * points, some of them absent, and then reads the gradient layer, isClear() and the background
 * colour. A checkerboard pattern is expected when the background counts as clear and none when it
 * is opaque. The fixture builds a new host and view for each test, so the calls inside one test
 * build on each other but not on other tests.
 */
#include <panels/EditBackgroundView.h>

#include <foundation/Grid3X3.h>

#include <testkit/Pixels.h>

#include <gfx/Image.h>
#include <host/HeadlessHost.h>
#include <ui/GradientLayer.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Window.h>

#include <gtest/gtest.h>

#include <vector>

namespace panels {
namespace {

using Strings = std::vector<std::string>;

class EditBackgroundViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The view must be in the window and laid out before a test starts, because the frame
        // checks compare its parts with its bounds.
        host.window().addSubview(view);
        view->layoutIfNeeded();
    }

    // The tile of the checkerboard, when the view shows it.
    std::shared_ptr<const gfx::Image> pattern() const {
        // Null covers two cases: no background colour at all, and a colour that is not a pattern.
        // Tests that need to tell them apart read backgroundColor() themselves.
        const auto& colour = view->backgroundColor();
        if (!colour || colour->kind() != gfx::Color::Kind::Pattern)
            return nullptr;
        return colour->patternImage();
    }
    // Comparing the result with pattern() compares shared pointers, not pixels. The checks
    // therefore hold only while the view and this lookup get the same image object for one name
    // and style.
    std::shared_ptr<gfx::Image> tile(const char* name, gfx::UserInterfaceStyle style) const {
        return ui::ImageAssets::named(name, core::Bundle::main(), {style, 3});
    }

    host::HeadlessHost host;
    std::shared_ptr<EditBackgroundView> view = ui::make<EditBackgroundView>(gfx::Rect{0, 0, 200, 100});
};

TEST_F(EditBackgroundViewTest, BuildsItsPartsStackedGradientImageGrid) {
    // Stops the test here if a part is missing, since the lines below dereference all three.
    ASSERT_TRUE(view->gradientLayer() && view->imageView() && view->gridView());
    EXPECT_TRUE(view->gridView()->isHidden());
    EXPECT_EQ(view->imageView()->contentMode(), ui::ContentMode::ScaleAspectFill);
    EXPECT_TRUE(view->imageView()->clipsToBounds());
    EXPECT_EQ(view->subviews().front(), view->imageView());
    EXPECT_EQ(view->subviews().back(), view->gridView());
    EXPECT_EQ(view->gradientLayer()->frame(), view->bounds());
    EXPECT_EQ(view->imageView()->frame(), view->bounds());
    // Clear from the start, but no pattern until the first background or trait change.
    const auto fresh = ui::make<EditBackgroundView>(gfx::Rect{0, 0, 20, 20});
    EXPECT_TRUE(fresh->isClear());
    EXPECT_FALSE(fresh->backgroundColor());
}

TEST_F(EditBackgroundViewTest, ColoursDecideTheStopsAndThePattern) {
    const auto red = gfx::Color::rgb(1, 0, 0);
    view->setBackground(nullptr, Strings{"#FF0000"}, std::nullopt);
    // One colour is doubled into two equal stops, so a plain colour goes through the same gradient
    // layer as a real gradient.
    EXPECT_EQ(view->gradientLayer()->colors(), (std::vector{red, red}));
    EXPECT_EQ(view->gradientLayer()->startPoint(), (gfx::Point{0.5, 0}));
    EXPECT_EQ(view->gradientLayer()->endPoint(), (gfx::Point{0.5, 1}));
    EXPECT_FALSE(view->isClear());
    EXPECT_EQ(pattern(), nullptr);
    EXPECT_TRUE(testkit::pixelNear(*view->snapshot(1), 100, 50, testkit::red));

    view->setBackground(nullptr, Strings{"#00000000"}, std::nullopt);
    EXPECT_EQ(view->gradientLayer()->colors(), (std::vector{gfx::Color::clear(), gfx::Color::clear()}));
    EXPECT_TRUE(view->isClear());
    ASSERT_NE(pattern(), nullptr);
    EXPECT_EQ(pattern(), tile("bg_alpha_white", gfx::UserInterfaceStyle::Light));
    // The checkerboard shows through: two tile colours side by side.
    const auto shown = view->snapshot(1);
    EXPECT_NE(testkit::pixelAt(*shown, 4, 4), testkit::pixelAt(*shown, 12, 4));
    // The gradient is fully transparent here, so the full alpha has to come from the tile behind
    // it.
    EXPECT_EQ(testkit::pixelAt(*shown, 4, 4).a, 255);

    // One transparent end is not enough to be clear: the white end makes the background count as
    // opaque and removes the pattern set by the previous call.
    view->setBackground(nullptr, Strings{"#00000000", "#FFFFFF"},
                        std::pair{gfx::Point{0, 1}, gfx::Point{1, 0}});
    EXPECT_FALSE(view->isClear());
    EXPECT_EQ(pattern(), nullptr);
    EXPECT_EQ(view->gradientLayer()->startPoint(), (gfx::Point{0, 1}));

    // Only the exact text counts as transparent; an empty list is clear.
    view->setBackground(nullptr, Strings{"#00000000", "#000000"}, std::nullopt);
    EXPECT_FALSE(view->isClear());
    view->setBackground(nullptr, Strings{"#0000"}, std::nullopt);
    EXPECT_FALSE(view->isClear());
    view->setBackground(nullptr, Strings{}, std::nullopt);
    EXPECT_TRUE(view->isClear());
    EXPECT_TRUE(view->gradientLayer()->colors().empty());
}

TEST_F(EditBackgroundViewTest, NoColoursEmptiesTheLayerButKeepsItsPoints) {
    view->setBackground(nullptr, Strings{"#FF0000", "#0000FF"},
                        std::pair{gfx::Point{0, 0}, gfx::Point{1, 1}});
    // With neither colours nor points the stops go away, but the points of the previous call, (0,
    // 0) and (1, 1), stay on the layer.
    view->setBackground(nullptr, std::nullopt, std::nullopt);
    EXPECT_TRUE(view->gradientLayer()->colors().empty());
    EXPECT_EQ(view->gradientLayer()->startPoint(), (gfx::Point{0, 0}));
    EXPECT_EQ(view->gradientLayer()->endPoint(), (gfx::Point{1, 1}));
    EXPECT_TRUE(view->isClear());
    EXPECT_NE(pattern(), nullptr);
}

TEST_F(EditBackgroundViewTest, APhotoFillsTheViewWithItsAspect) {
    // 100 × 100: left half red, right half blue; shown in 200 × 100 it is cut at top and bottom, so
    // the left half of the view is red and the right half blue.
    std::vector<std::uint8_t> pixels(100 * 100 * 4);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            // Four bytes per pixel, row by row. Green is never written and stays 0 from the
            // vector's initialisation. Column 49 is the last red one and column 50 the first blue
            // one.
            auto* p = &pixels[(y * 100 + x) * 4];
            p[0] = x < 50 ? 255 : 0;
            p[2] = x < 50 ? 0 : 255;
            p[3] = 255;
        }
    view->setBackground(gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 100, 100, pixels), std::nullopt,
                        std::nullopt);
    EXPECT_FALSE(view->isClear());
    EXPECT_EQ(pattern(), nullptr);
    const auto shown = view->snapshot(1);
    // Filling scales by max(200/100, 100/100) = 2, giving 200 × 200 with 50 cut off at the top and
    // at the bottom. Source column 50 lands on x = 100, so 95 is still red and 105 already blue.
    // Fitting the whole photo instead would leave x = 5 and x = 195 uncovered.
    EXPECT_TRUE(testkit::pixelNear(*shown, 5, 5, testkit::red));
    EXPECT_TRUE(testkit::pixelNear(*shown, 95, 95, testkit::red));
    EXPECT_TRUE(testkit::pixelNear(*shown, 105, 5, testkit::blue));
    EXPECT_TRUE(testkit::pixelNear(*shown, 195, 95, testkit::blue));
}

TEST_F(EditBackgroundViewTest, TheDarkStyleSwapsTheTileByItself) {
    view->setBackground(nullptr, Strings{"#00000000"}, std::nullopt);
    const auto light = pattern();
    // No setBackground call follows, so the style change alone has to replace the tile.
    view->setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    EXPECT_EQ(pattern(), tile("bg_alpha_black", gfx::UserInterfaceStyle::Dark));
    EXPECT_NE(pattern(), light);
    view->setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Light);
    EXPECT_EQ(pattern(), light);

    // An opaque background shows no tile whatever the style.
    view->setBackground(nullptr, Strings{"#FFFFFF"}, std::nullopt);
    // The style goes from light to dark here, so the view does get a change to react to and must
    // still leave the pattern off.
    view->setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    EXPECT_EQ(pattern(), nullptr);
}

} // namespace
} // namespace panels
