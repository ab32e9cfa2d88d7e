#include "support/StylePageTest.h"

#include <text/Style/TextOutlineSettingView.h>

#include <gtest/gtest.h>

namespace text {
namespace {

// What the outline page draws, in both styles: solid and gradient swatches, the accent border and the
// inner ring of the selected one.
class OutlinePageRenderTest : public StylePageTest,
                              public ::testing::WithParamInterface<gfx::UserInterfaceStyle> {};

TEST_P(OutlinePageRenderTest, SwatchesAndTheSelectionAreDrawn) {
    const auto style = GetParam();
    const auto sideways = gradient({"#F6D365", "#FDA085"}, 2);
    const auto page = ui::make<TextOutlineSettingView>(sideways, 0.5);
    page->setOverrideUserInterfaceStyle(style);
    show(page);
    settle();
    auto& colors = *page->colorsView();
    const auto& entries = colors.colors();
    const int gradientItem =
        static_cast<int>(std::find(entries.begin(), entries.end(), sideways) - entries.begin()) + 2;
    const int greyItem =
        static_cast<int>(std::find(entries.begin(), entries.end(), solid("#8E8E93")) - entries.begin()) + 2;
    ASSERT_LT(gradientItem, static_cast<int>(entries.size()) + 2);
    ASSERT_EQ(selectedItems(colors), std::vector<int>{gradientItem});
    auto* selected = cell(colors, gradientItem);
    auto* grey = cell(colors, greyItem);
    ASSERT_TRUE(selected && grey);
    const gfx::Rect swatch = selected->convert(selected->bounds(), nullptr);
    const gfx::Rect greySwatch = grey->convert(grey->bounds(), nullptr);
    ASSERT_GT(greySwatch.minX(), 0);

    const auto shot = snapshot();
    const auto at = [&](double x, double y) { return pixelAt(*shot, x, y); };
    // The gradient runs from left to right.
    const double midY = swatch.midY();
    EXPECT_TRUE(testkit::near(at(swatch.midX(), midY), {249, 185, 117, 255}, 12)) << at(swatch.midX(), midY);
    EXPECT_GT(at(swatch.minX() + 6, midY).g, at(swatch.maxX() - 6, midY).g + 20);
    EXPECT_TRUE(pixelNear(*shot, greySwatch.midX(), greySwatch.midY(), {142, 142, 147, 255}));
    // The accent border, then the ring in the background colour of the style.
    EXPECT_TRUE(pixelNear(*shot, swatch.minX() + 0.5, midY, {252, 66, 107, 255}));
    const testkit::Pixel ring = style == gfx::UserInterfaceStyle::Dark ? testkit::Pixel{58, 58, 60, 255}
                                                                       : testkit::Pixel{239, 239, 244, 255};
    EXPECT_TRUE(pixelNear(*shot, swatch.minX() + 2.5, midY, ring));
    // An unselected swatch has no border.
    EXPECT_TRUE(pixelNear(*shot, greySwatch.minX() + 0.5, greySwatch.midY(), {142, 142, 147, 255}));
}

INSTANTIATE_TEST_SUITE_P(Styles, OutlinePageRenderTest,
                         ::testing::Values(gfx::UserInterfaceStyle::Light, gfx::UserInterfaceStyle::Dark));

} // namespace
} // namespace text
