/*
 * Asks each system colour for its components in the light and the dark style and holds them to
 * limits of opacity and brightness: backgrounds near white or near black, foregrounds translucent
 * and on the side that shows against them.
 */
#include <gfx/SystemColor.h>

#include <gtest/gtest.h>

using namespace gfx;

namespace {

// The weights add up to 1, so a grey of 0.4 gives 0.4 and white gives 1. Alpha is left out: a
// translucent colour is measured as it is, not blended over a background.
double luminance(const Color::Components& c) {
    return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue;
}

} // namespace

TEST(SystemColor, EveryColourFollowsTheAppearance) {
    const Color backgrounds[] = {SystemColor::systemBackground(), SystemColor::systemGroupedBackground()};
    const Color foregrounds[] = {SystemColor::secondaryLabel(), SystemColor::separator()};
    for (const Color& background : backgrounds) {
        ASSERT_TRUE(background.isDynamic());
        // Opaque, light in the light style and dark in the dark one; unspecified reads as light.
        const auto light = background.components(UserInterfaceStyle::Light);
        const auto dark = background.components(UserInterfaceStyle::Dark);
        EXPECT_EQ(light.alpha, 1);
        EXPECT_EQ(dark.alpha, 1);
        EXPECT_GT(luminance(light), 0.9);
        EXPECT_LT(luminance(dark), 0.1);
        // Compares whole components, so alpha must match as well.
        EXPECT_EQ(background.components(UserInterfaceStyle::Unspecified), light);
    }
    for (const Color& foreground : foregrounds) {
        ASSERT_TRUE(foreground.isDynamic());
        // Translucent and contrasting with the background of the same style.
        const auto light = foreground.components(UserInterfaceStyle::Light);
        const auto dark = foreground.components(UserInterfaceStyle::Dark);
        EXPECT_GT(light.alpha, 0);
        EXPECT_LT(light.alpha, 1);
        EXPECT_GT(dark.alpha, 0);
        EXPECT_LT(dark.alpha, 1);
        EXPECT_LT(luminance(light), 0.5);
        EXPECT_GT(luminance(dark), 0.3);
    }
}
