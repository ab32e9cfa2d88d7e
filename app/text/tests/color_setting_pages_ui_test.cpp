/*
 * Works the text colour, background and outline pages with taps and drags, and checks what each
 * page displays and passes to its callback. Both fixtures hook that callback to a `reports` list
 * before showing a page, so the tests can check how many reports came, in what order and with
 * which values. The tests centre on one rule: a page remembers its opacity or width apart from the
 * slider, shows 0 while no colour is chosen, and brings the remembered value back with the next
 * colour. The last test checks the layout that the three pages share.
 */
#include "support/StylePageTest.h"

#include <text/Style/BackgroundColorSettingView.h>
#include <text/Style/TextColorSettingView.h>
#include <text/Style/TextOutlineSettingView.h>

#include <foundation/EditSlider.h>

#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/ScrollView.h>

#include <gtest/gtest.h>

#include <utility>

namespace text {
namespace {

using Report = std::pair<std::optional<panels::ColorModel>, double>;

const gfx::Color kLightGrey = foundation::ColorUtilities::gray81();
const gfx::Color kDarkGrey = foundation::ColorUtilities::gray38();

class ColorSettingPagesTest : public StylePageTest {
protected:
    template <class Page> std::shared_ptr<Page> page(std::shared_ptr<Page> made) {
        // Hooked up after the page is built but before it is shown, so a report made while the
        // page is added and laid out lands in the list and breaks the checks that it is empty.
        made->colorChanged = [this](const std::optional<panels::ColorModel>& color, double value) {
            reports.emplace_back(color, value);
        };
        return show(made);
    }

    // Greyed: the slider off at 0, the icon and the read-out in the dynamic grey.
    template <class Page> static void expectGreyedAtZero(const Page& shown) {
        EXPECT_FALSE(shown.sliderView()->isEnabled());
        EXPECT_EQ(shown.sliderView()->value(), 0.0f);
        EXPECT_EQ(shown.valueLabel()->text(), "0");
        const gfx::Color colour = shown.valueLabel()->textColor();
        EXPECT_EQ(colour.resolved(gfx::UserInterfaceStyle::Light), kLightGrey);
        EXPECT_EQ(colour.resolved(gfx::UserInterfaceStyle::Dark), kDarkGrey);
        EXPECT_EQ(shown.typeImageView()->tintColor().resolved(gfx::UserInterfaceStyle::Light), kLightGrey);
    }

    std::vector<Report> reports;
};

TEST_F(ColorSettingPagesTest, TheTextColourPageKeepsAGivenOpacityAndReportsItWithTheFirstChoice) {
    const auto shown = page(ui::make<TextColorSettingView>(solid("#000000"), 0.4));
    EXPECT_EQ(shown->sliderView()->value(), 0.4f);
    EXPECT_EQ(shown->valueLabel()->text(), "40");
    EXPECT_TRUE(shown->sliderView()->isEnabled());
    // The text colour page has no no-colour cell, so an item's number is its place in the colour
    // list: item 1 is the list's second colour.
    EXPECT_EQ(selectedItems(*shown->colorsView()), std::vector<int>{1});
    EXPECT_TRUE(reports.empty());

    tapItem(*shown->colorsView(), 0);
    ASSERT_EQ(reports.size(), 1u);
    // The value has passed through the slider's float, so it is 0.4f widened to double, about
    // 0.400000006. Comparing it with the double 0.4 would fail.
    EXPECT_EQ(reports[0], Report(shown->colorsView()->colors()[0], double(0.4f)));
    EXPECT_EQ(shown->selectedColor(), shown->colorsView()->colors()[0]);
}

TEST_F(ColorSettingPagesTest, TheTextColourPageRestsAtZeroUntilAColourBringsItsRememberedOpacity) {
    const auto shown = page(ui::make<TextColorSettingView>());
    EXPECT_EQ(shown->sliderView()->value(), 0.0f);
    EXPECT_EQ(shown->valueLabel()->text(), "");
    // The stored opacity is already 1.0 while the slider stands at 0 and the read-out is blank:
    // `sliderValue()` gives the remembered value, not the control's.
    EXPECT_EQ(shown->sliderValue(), 1.0);
    EXPECT_TRUE(selectedItems(*shown->colorsView()).empty());
    // No colour: slider moves report nothing.
    dragSlider(*shown->sliderView(), 0, 0.5f);
    EXPECT_TRUE(reports.empty());
    shown->setSliderValue(1.0);

    tapItem(*shown->colorsView(), 0);
    EXPECT_EQ(shown->sliderView()->value(), 1.0f);
    EXPECT_EQ(shown->valueLabel()->text(), "100");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].second, 1.0);

    // The read-out drops the fraction; storing a value alone reports nothing.
    shown->setSliderValue(0.257);
    // 0.257 times 100 is 25.7, which reads 25 and not 26.
    EXPECT_EQ(shown->valueLabel()->text(), "25");
    EXPECT_EQ(shown->sliderView()->value(), 0.257f);
    EXPECT_EQ(reports.size(), 1u);

    // Without a colour the page greys out and reports nothing; the next colour restores the opacity.
    shown->updateColor(std::nullopt);
    expectGreyedAtZero(*shown);
    EXPECT_EQ(reports.size(), 1u);
    tapItem(*shown->colorsView(), 3);
    EXPECT_TRUE(shown->sliderView()->isEnabled());
    EXPECT_EQ(shown->sliderView()->value(), 0.257f);
    EXPECT_EQ(shown->valueLabel()->textColor(), foundation::ColorUtilities::text1());
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], Report(shown->colorsView()->colors()[3], double(0.257f)));
}

TEST_F(ColorSettingPagesTest, EverySliderMoveReportsWhileAColourIsChosen) {
    const auto shown = page(ui::make<TextColorSettingView>(solid("#FF0000"), 0.2));
    dragSlider(*shown->sliderView(), 0.2f, 1.0f);
    // More than three reports from one drag mean that the steps on the way are reported, not just
    // the place where the finger lifts. The assertion also guards `back()` below against an empty
    // list.
    ASSERT_GT(reports.size(), 3u);
    for (const auto& [color, value] : reports)
        EXPECT_EQ(color, solid("#FF0000"));
    for (size_t i = 1; i < reports.size(); ++i)
        EXPECT_GE(reports[i].second, reports[i - 1].second);
    EXPECT_EQ(reports.back().second, 1.0);
    EXPECT_EQ(shown->sliderValue(), 1.0);
    EXPECT_EQ(shown->valueLabel()->text(), "100");
    // The text colour page's track follows the style.
    const gfx::Color track = shown->sliderView()->maximumTrackTintColor();
    EXPECT_EQ(track.resolved(gfx::UserInterfaceStyle::Light), kLightGrey);
    EXPECT_EQ(track.resolved(gfx::UserInterfaceStyle::Dark), kDarkGrey);
}

TEST_F(ColorSettingPagesTest, TheBackgroundPageReportsNoneWithZeroAndRemembersTheOpacity) {
    const auto bare = page(ui::make<BackgroundColorSettingView>());
    EXPECT_TRUE(selectedItems(*bare->colorsView()).empty());
    expectGreyedAtZero(*bare);
    EXPECT_EQ(bare->sliderValue(), 1.0f);
    // Taken off the screen so that the taps and drags below meet the second page alone.
    bare->removeFromSuperview();

    const auto shown = page(ui::make<BackgroundColorSettingView>(solid("#000000"), 0.6));
    EXPECT_EQ(shown->sliderView()->value(), 0.6f);
    EXPECT_EQ(shown->valueLabel()->text(), "60");
    // This page puts the no-colour cell and the separator first, so a swatch's item is its place
    // in the list plus 2: item 3 is the colour at index 1.
    EXPECT_EQ(selectedItems(*shown->colorsView()), std::vector<int>{3});
    EXPECT_TRUE(reports.empty());

    tapItem(*shown->colorsView(), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], Report(std::nullopt, 0.0));
    expectGreyedAtZero(*shown);
    tapItem(*shown->colorsView(), 2);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[1], Report(shown->colorsView()->colors()[0], double(0.6f)));

    shown->setSliderValue(1.0);
    EXPECT_EQ(reports.size(), 2u);
    // Storing 1.0 was silent; giving the page a colour from code does report, and takes the stored
    // 1.0 along.
    shown->updateColor(solid("#FF0000"));
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_EQ(reports[2], Report(solid("#FF0000"), 1.0));
    EXPECT_EQ(shown->sliderView()->value(), 1.0f);

    dragSlider(*shown->sliderView(), 1.0f, 0.0f);
    // Three reports came before the drag, so more than five means at least three from the drag
    // itself.
    EXPECT_GT(reports.size(), 5u);
    // Dragging down to 0 keeps the colour, which sets this report apart from the colourless one
    // with the same 0.0 above.
    EXPECT_EQ(reports.back(), Report(solid("#FF0000"), 0.0));
    EXPECT_EQ(shown->sliderValue(), 0.0f);

    // A fixed light grey track in both styles.
    const gfx::Color track = shown->sliderView()->maximumTrackTintColor();
    EXPECT_EQ(track.resolved(gfx::UserInterfaceStyle::Light), kLightGrey);
    EXPECT_EQ(track.resolved(gfx::UserInterfaceStyle::Dark), kLightGrey);
}

class OutlinePageTest : public StylePageTest {
protected:
    std::shared_ptr<TextOutlineSettingView> outline(std::optional<panels::ColorModel> color,
                                                    std::optional<double> width) {
        auto made = ui::make<TextOutlineSettingView>(std::move(color), width);
        made->outlineChanged = [this](const std::optional<panels::ColorModel>& c, double w) {
            reports.emplace_back(c, w);
        };
        return show(made);
    }
    std::vector<Report> reports;
};

TEST_F(OutlinePageTest, TheWidthSurvivesNoOutlineAndTheSliderReachesOne) {
    const auto shown = outline(solid("#FF0000"), std::nullopt);
    EXPECT_EQ(shown->sliderView()->value(), 0.5f);
    EXPECT_EQ(shown->valueLabel()->text(), "50");
    EXPECT_TRUE(reports.empty());

    shown->setSliderValue(0.3);
    EXPECT_EQ(shown->valueLabel()->text(), "30");
    EXPECT_TRUE(reports.empty());

    tapItem(*shown->colorsView(), 0);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], Report(std::nullopt, 0.0));
    EXPECT_FALSE(shown->sliderView()->isEnabled());
    EXPECT_EQ(shown->valueLabel()->text(), "0");
    EXPECT_EQ(shown->valueLabel()->textColor().resolved(gfx::UserInterfaceStyle::Light), kLightGrey);

    tapItem(*shown->colorsView(), 3);
    ASSERT_EQ(reports.size(), 2u);
    // Item 3 less the two leading cells is index 1, and the width is the 0.3 stored before the
    // outline was turned off.
    EXPECT_EQ(reports[1], Report(shown->colorsView()->colors()[1], double(0.3f)));
    EXPECT_TRUE(shown->sliderView()->isEnabled());

    dragSlider(*shown->sliderView(), 0.3f, 1.0f);
    EXPECT_EQ(reports.back(), Report(shown->colorsView()->colors()[1], 1.0));
    EXPECT_EQ(shown->valueLabel()->text(), "100");
    EXPECT_EQ(shown->sliderValue(), 1.0);
}

TEST_F(OutlinePageTest, BuiltWithoutAColourTheSliderIsGreyedAndIgnoresFingers) {
    const auto shown = outline(std::nullopt, 0.8);
    EXPECT_FALSE(shown->sliderView()->isEnabled());
    EXPECT_EQ(shown->sliderView()->value(), 0.0f);
    dragSlider(*shown->sliderView(), 0, 1.0f);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(shown->sliderView()->value(), 0.0f);
    shown->updateOutline(solid("#000000"));
    ASSERT_EQ(reports.size(), 1u);
    // Shows two things at once: the 0.8 given without a colour was kept, and the drag on the
    // disabled slider did not overwrite it.
    EXPECT_EQ(reports[0], Report(solid("#000000"), double(0.8f)));
}

TEST_F(ColorSettingPagesTest, TheColourPagesLayTheSliderRowUnderTheSwatches) {
    const std::vector<std::shared_ptr<ui::View>> pages{ui::make<TextColorSettingView>(),
                                                       ui::make<BackgroundColorSettingView>(),
                                                       ui::make<TextOutlineSettingView>()};
    for (const auto& made : pages)
        show(made);
    const auto check = [](const auto& shown) {
        // The numbers chain up. The swatches end at 48 and the row starts 20 below, at 68. Across
        // the row, the icon ends at 16 + 24 = 40, the slider runs from 48 to 331 and the read-out
        // from 339 to the page's edge at 375, with gaps of 8.
        EXPECT_EQ(shown.scrollView()->frame(), (gfx::Rect{0, 0, 375, 220}));
        EXPECT_EQ(shown.colorsView()->frame(), (gfx::Rect{0, 0, 375, 48}));
        EXPECT_EQ(shown.typeImageView()->frame(), (gfx::Rect{16, 68, 24, 24}));
        EXPECT_EQ(shown.sliderView()->frame(), (gfx::Rect{48, 68, 283, 24}));
        EXPECT_EQ(shown.valueLabel()->frame(), (gfx::Rect{339, 68, 36, 24}));
        // The row ends at 68 + 24 = 92 and 8 more make 100, well within the scroll view's height
        // of 220.
        EXPECT_EQ(shown.scrollView()->contentSize(), (gfx::Size{375, 100}));
        EXPECT_FALSE(shown.scrollView()->showsVerticalScrollIndicator());
    };
    // The casts are unchecked, so their order has to match the order in which `pages` was filled.
    check(static_cast<const TextColorSettingView&>(*pages[0]));
    check(static_cast<const BackgroundColorSettingView&>(*pages[1]));
    check(static_cast<const TextOutlineSettingView&>(*pages[2]));
}

} // namespace
} // namespace text
