/*
 * Tests the whole style panel: its tab bar, the pages behind the tabs and the presets applied
 * across them. The callbacks write short text lines into one shared log, so a test checks both the
 * values and the order in which the parts report. Pages other than the text colour page come into
 * being when their tab is first chosen, so tests must choose a tab before they touch its page.
 * Style models are also kept in a second list, for checks on fields that the log does not show.
 */
#include "support/StylePageTest.h"

#include <text/Style/BackgroundColorSettingView.h>
#include <text/Style/InnerTextStyleView.h>
#include <text/Style/TextAlignmentSettingView.h>
#include <text/Style/TextAlignmentView.h>
#include <text/Style/TextColorSettingView.h>
#include <text/Style/TextOutlineSettingView.h>
#include <text/Style/TextShadowSettingView.h>
#include <text/Style/TextStyleTypeView.h>
#include <text/Style/TextStyleView.h>

#include <foundation/EditSlider.h>
#include <foundation/SliderWithTypeView.h>

#include <ui/Button.h>

#include <gtest/gtest.h>

#include <sstream>

namespace text {
namespace {

// Builds the colour the panel is expected to make from a preset's hex string, with the placeholder
// flag explicitly off so that the equality checks hold.
panels::ColorModel presetColour(const char* hex) {
    panels::ColorModel color;
    color.hexs = std::vector<std::string>{hex};
    color.isPlaceholder = false;
    return color;
}

// No colour, a colour without hex strings and an empty list all give "none", so front() is reached
// only on a filled list.
std::string name(const std::optional<panels::ColorModel>& color) {
    return color && color->hexs && !color->hexs->empty() ? color->hexs->front() : "none";
}

// The panel with every callback recording into one log, in order.
class StylePanelTest : public StylePageTest {
protected:
    // Connecting comes before any tab is chosen, because a page takes the callbacks that are set
    // when it is built.
    std::shared_ptr<TextStyleView> panel(std::optional<TextStyleModel> style) {
        auto made = ui::make<TextStyleView>(std::move(style));
        connect(*made);
        return show(made, 300);
    }
    void connect(TextStyleView& made) {
        made.setTextColorChanged([this](const auto& c, double a) { note("text", c, a); });
        made.outLineChanged = [this](const auto& c, double w) { note("outline", c, w); };
        made.backgroundColorChanged = [this](const auto& c, double a) { note("background", c, a); };
        made.shadowChanged = [this](const auto& c, double a, double b, gfx::Size o) {
            std::ostringstream out;
            out << "shadow " << name(c) << " " << a << " " << b << " " << o.width << " " << o.height;
            log.push_back(out.str());
        };
        // The "style" entry marks the position among the other reports; the model itself goes to
        // styles.
        made.textStyleChanged = [this](const TextStyleModel& style) {
            log.push_back("style");
            styles.push_back(style);
        };
    }
    // The stream prints six significant digits by default, so a value such as double(0.1f) appears
    // as 0.1 and the log needs no float casts.
    void note(const char* kind, const std::optional<panels::ColorModel>& color, double value) {
        std::ostringstream out;
        out << kind << " " << name(color) << " " << value;
        log.push_back(out.str());
    }
    // Taps the real tab button, so the panel switches and builds pages just as it does for a user.
    void choose(TextStyleView& shown, int tab) { tap(centerOf(*shown.textStyleTypeView()->buttons()[tab])); }

    std::vector<std::string> log;
    std::vector<TextStyleModel> styles;
};

// The parts stack with gaps of 12: 80 + 12 = 92 for the tabs, then 92 + 26 + 12 = 130 for the
// page, which fills the remaining 170 of 300.
TEST_F(StylePanelTest, WithoutAStyleNoSwatchIsChosenAndTheFirstReportsFullOpacity) {
    const auto shown = panel(std::nullopt);
    EXPECT_EQ(shown->innerTextStyleView()->frame(), (gfx::Rect{0, 0, 375, 80}));
    EXPECT_EQ(shown->textStyleTypeView()->frame(), (gfx::Rect{0, 92, 375, 26}));
    EXPECT_EQ(shown->textColorSettingView()->frame(), (gfx::Rect{0, 130, 375, 170}));
    EXPECT_TRUE(selectedItems(*shown->textColorSettingView()->colorsView()).empty());
    // This row has no leading item for "no colour", so item 1 is already the second swatch.
    tapItem(*shown->textColorSettingView()->colorsView(), 1);
    EXPECT_EQ(log, std::vector<std::string>{"text #000000 1"});
}

TEST_F(StylePanelTest, PagesAreBuiltOnceOnFirstUseWithTheStyleAndTheCallbacksOfThatMoment) {
    TextStyleModel style;
    style.outline = TextStyleModel::Outline{solid("#FF0000"), 0.7};
    style.alignment = 2;
    style.bold = true;
    const auto shown = panel(style);
    EXPECT_FALSE(shown->outlineSettingView());
    choose(*shown, 1);
    const auto outline = shown->outlineSettingView();
    ASSERT_TRUE(outline);
    EXPECT_EQ(outline->frame(), shown->textColorSettingView()->frame());
    EXPECT_TRUE(shown->textColorSettingView()->isHidden());
    EXPECT_EQ(outline->sliderView()->value(), 0.7f);
    EXPECT_EQ(outline->selectedColor(), solid("#FF0000"));
    choose(*shown, 0);
    EXPECT_TRUE(outline->isHidden());
    choose(*shown, 1);
    // The same object must come back, or what the user set on the page would be lost on each
    // switch of tabs.
    EXPECT_EQ(shown->outlineSettingView(), outline);
    EXPECT_FALSE(outline->isHidden());
    tapItem(*outline->colorsView(), 0);
    // Removing the outline colour reports width 0, although the page was built with 0.7.
    EXPECT_EQ(log, std::vector<std::string>{"outline none 0"});

    // A callback assigned after the page was built does not reach it.
    choose(*shown, 3);
    ASSERT_TRUE(shown->shadowSettingView());
    // The style holds no shadow, so the page opens with its own alpha of 1.
    EXPECT_EQ(shown->shadowSettingView()->alphaSettingView()->sliderValue(), 1.0f);
    int later = 0;
    shown->shadowChanged = [&](const auto&, double, double, gfx::Size) { ++later; };
    tapItem(*shown->shadowSettingView()->colorsView(), 2);
    EXPECT_EQ(later, 0);
    EXPECT_EQ(log.back(), "shadow #FFFFFF 1 0.5 0.1 0.1");

    choose(*shown, 4);
    ASSERT_TRUE(shown->textAlignmentSettingView());
    EXPECT_TRUE(shown->textAlignmentSettingView()->textAlignmentView()->buttons()[2]->isSelected());

    // Every swatch row asks the same closure.
    int asked = 0;
    // Set after the pages were built, yet it must reach them, unlike the shadow callback above.
    // The two taps below ask once each.
    shown->setCanSelected([&] {
        ++asked;
        return false;
    });
    choose(*shown, 1);
    tapItem(*outline->colorsView(), 3);
    choose(*shown, 0);
    tapItem(*shown->textColorSettingView()->colorsView(), 1);
    EXPECT_EQ(asked, 2);
}

TEST_F(StylePanelTest, APresetReachesEveryBuiltPageAndThenTheStyle) {
    const auto shown = panel(std::nullopt);
    for (int tab : {1, 2, 3, 4})
        choose(*shown, tab);
    // Gives both pages values that the preset leaves out, so anything stale would show afterwards.
    // The log is then cleared because these updates report too.
    shown->shadowSettingView()->updateShadow(solid("#000000"), 0.8, 0.9, gfx::Size{0.3, 0.4});
    shown->textAlignmentSettingView()->updateAlignment(2, true, true, false, false, 7, 8);
    log.clear();

    // Fields left unset fall back to fixed values instead of keeping the current ones: white text,
    // no background, and a shadow with alpha 0.5, blur 0.5 and offset 0.1.
    InnerTextStyleModel preset;
    preset.outlineColor = "#000000";
    preset.outlineWidth = 0.4;
    preset.shadowColor = "#123456";
    shown->applyInnerTextStyle(preset);
    // The pages report first and the finished style comes last, once.
    EXPECT_EQ(log, (std::vector<std::string>{"text #FFFFFF 1", "outline #000000 0.4", "background none 0",
                                             "shadow #123456 0.5 0.5 0.1 0.1", "style"}));
    ASSERT_EQ(styles.size(), 1u);
    const TextStyleModel& style = styles[0];
    EXPECT_EQ(style.textColor, (TextStyleModel::TextColor{presetColour("#FFFFFF"), 1.0}));
    EXPECT_EQ(style.backgroundColor, std::nullopt);
    EXPECT_EQ(style.bold, false);
    EXPECT_EQ(style.italic, false);
    EXPECT_EQ(style.underLine, std::nullopt);
    EXPECT_EQ(style.middleLine, std::nullopt);
    EXPECT_EQ(shown->textStyle(), style);
    // The shadow page shows the offset the text gets, not its old one.
    const auto& shadow = *shown->shadowSettingView();
    EXPECT_EQ(shadow.offsetXSettingView()->sliderView()->value(), 0.1f);
    EXPECT_EQ(shadow.offsetYSettingView()->sliderView()->value(), 0.1f);
    const auto& alignment = *shown->textAlignmentSettingView();
    EXPECT_TRUE(alignment.textAlignmentView()->buttons()[1]->isSelected());
    EXPECT_EQ(alignment.wordSpaceSlider()->sliderView()->value(), 0.0f);
    // The swatch rows show the preset's colours where they have them.
    EXPECT_EQ(selectedItems(*shown->textColorSettingView()->colorsView()), std::vector<int>{0});
    // Black is item 3 here but would be item 1 in the text row, since the colours of the outline
    // row start at item 2.
    EXPECT_EQ(selectedItems(*shown->outlineSettingView()->colorsView()), std::vector<int>{3});
    EXPECT_TRUE(selectedItems(*shown->backgroundColorSettingView()->colorsView()).empty());

    // A colour no swatch has is still reported; the row keeps its highlight.
    log.clear();
    InnerTextStyleModel odd;
    odd.textColor = "#ABCDEF";
    odd.backgroundColor = "#FFFFFF";
    odd.shadowOffsetY = 0.3;
    odd.shadowBlur = 0.2;
    shown->applyInnerTextStyle(odd);
    // The outline falls back to "none 0" rather than keeping the 0.4 of the first preset. The
    // unset horizontal offset gives 0.1 beside the given 0.3, and the shadow numbers are reported
    // even without a colour.
    EXPECT_EQ(log, (std::vector<std::string>{"text #ABCDEF 1", "outline none 0", "background #FFFFFF 1",
                                             "shadow none 0.5 0.2 0.1 0.3", "style"}));
    EXPECT_EQ(selectedItems(*shown->textColorSettingView()->colorsView()), std::vector<int>{0});
    EXPECT_EQ(shown->textColorSettingView()->selectedColor(), presetColour("#ABCDEF"));
}

TEST_F(StylePanelTest, APresetBeforeAPageExistsShapesThePageBuiltLater) {
    const auto shown = panel(std::nullopt);
    InnerTextStyleModel preset;
    preset.shadowBlur = 0.3;
    preset.shadowOffsetY = -0.2;
    shown->applyInnerTextStyle(preset);
    // Only the text page exists at this point, so the outline, background and shadow send no
    // report of their own.
    EXPECT_EQ(log, (std::vector<std::string>{"text #FFFFFF 1", "style"}));
    choose(*shown, 3);
    const auto& shadow = *shown->shadowSettingView();
    // 0.5 comes from the applied preset; a page built without a stored shadow would open at 1.
    EXPECT_EQ(shadow.alphaSettingView()->sliderView()->value(), 0.5f);
    EXPECT_EQ(shadow.blurSettingView()->sliderView()->value(), 0.3f);
    EXPECT_EQ(shadow.offsetXSettingView()->sliderView()->value(), 0.1f);
    EXPECT_EQ(shadow.offsetYSettingView()->sliderView()->value(), -0.2f);
    // The numbers survive in the style even though the preset names no shadow colour.
    EXPECT_EQ(shadow.selectedColor(), std::nullopt);
}

} // namespace
} // namespace text
