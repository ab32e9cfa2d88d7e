// The tint sub-panel of the adjust tab, headless: swatches and intensity of both tabs, what is reported
// and when, closing and confirming, the swatch row's sizes and the selected swatch's ring.
#include <panels/AdjustModel.h>
#include <panels/ColorTintButton.h>
#include <panels/FilterTintColorView.h>
#include <panels/FilterTintSettingView.h>
#include <panels/Interfaces.h>

#include <foundation/ColorUtilities.h>
#include <foundation/EditSlider.h>
#include <foundation/SliderWithValueView.h>

#include <testkit/Pixels.h>
#include <testkit/ScreenTest.h>

#include <ui/Button.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/Window.h>

#include <gfx/UserInterfaceStyle.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace panels {
namespace {

testkit::Pixel pixelOf(const gfx::Color& color) {
    const auto c = color.resolved(gfx::UserInterfaceStyle::Light).components();
    return {int(c.red * 255 + 0.5), int(c.green * 255 + 0.5), int(c.blue * 255 + 0.5), 255};
}

// Starts from the default tint item, so its other fields keep the values the app itself uses, and
// replaces only the two tints.
AdjustModel tintItem() {
    auto items = makeDefaultAdjustItems();
    auto found = std::find_if(items.begin(), items.end(),
                              [](const AdjustModel& i) { return i.type == AdjustType::tint; });
    EXPECT_NE(found, items.end());
    AdjustModel item = *found;
    // Colour and intensity differ between the tabs so that a mix-up shows. The tests below expect
    // this one at swatch 3 of the highlight list with the label "30", and the shadow at swatch 5
    // of its own list with "70". Both strings must match the lists letter for letter.
    item.highlight = {0.3f, "#A4EDAE"};
    item.shadow = {0.7f, "#0072BC"};
    return item;
}

class FilterTintSettingViewTest : public testkit::ScreenTest {
protected:
    FilterTintSettingViewTest() {
        registerInterfaces();
        root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
        root->setBackgroundColor(gfx::Color::white());
        window().setRootView(root);
    }

    // Puts a panel on screen the way a host would: callbacks first, then the item, then the tab.
    // With the callbacks in place that early, a report caused by the setup itself would land in
    // `reports` and break the counts the tests check. An empty `item` opens the panel with nothing
    // to edit.
    std::shared_ptr<FilterTintSettingView> open(std::optional<AdjustModel> item, bool highlight = true) {
        auto panel = ui::make<FilterTintSettingView>();
        panel->setFrame({0, 600, 390, 178});
        panel->valueChanged = [this](const std::optional<AdjustModel>& reported) {
            reports.push_back(reported);
            log.push_back("valueChanged");
        };
        panel->finished = [this] { log.push_back("finished"); };
        panel->adjust = item;
        // The same values go in twice: `adjust` is the copy that edits change, while
        // `defaultAdjust` keeps the opening state that closing reports.
        panel->defaultAdjust = item;
        root->addSubview(panel);
        // Selecting the tab is what brings the item's colour and intensity into the controls, so
        // it has to follow both assignments.
        panel->selectTab(highlight, false);
        root->layoutIfNeeded();
        settle();
        return panel;
    }
    // Index 0 is the first colour, as the "none" button is held apart from `colorButtons`. An
    // index past the end throws through `at`.
    static const std::shared_ptr<ColorTintButton>& swatch(const FilterTintSettingView& panel, std::size_t i) {
        return panel.colorsView->colorButtons.at(i);
    }
    static std::string label(const FilterTintSettingView& panel) {
        return panel.sliderView->valueLabel()->text();
    }
    // Stands in for a drag: it moves the slider, then calls the panel's handler by hand. The tests
    // count exactly one report per call, so setting the value must not report by itself.
    static void slide(const FilterTintSettingView& panel, float value) {
        panel.sliderView->sliderView()->setValue(value);
        panel.sliderView->handleValueChange(*panel.sliderView->sliderView());
    }

    std::shared_ptr<ui::View> root;
    // Entries are optional because a panel opened without an item still reports, with an empty
    // value.
    std::vector<std::optional<AdjustModel>> reports;
    // Holds the order of the two callbacks, which `reports` alone can't show. Both lists go on
    // growing when a test opens a second panel, so they are cleared where a count starts afresh.
    std::vector<std::string> log;
};

TEST_F(FilterTintSettingViewTest, ASwatchSetsHalfIntensityAndNoneWritesTheNeutralTintOfItsTab) {
    auto panel = open(tintItem());
    // Opened on the highlight tab at the stored colour and intensity.
    EXPECT_EQ(panel->selectedButton, panel->highlightButton);
    EXPECT_EQ(panel->colorsView->selectedButton(), swatch(*panel, 3));
    EXPECT_EQ(label(*panel), "30");
    EXPECT_TRUE(panel->sliderView->isUserInteractionEnabled());

    // A new colour starts at 0.5 and does not inherit the 0.3 of the colour before it.
    tap(*swatch(*panel, 0));
    ASSERT_EQ(reports.size(), 1u);
    ASSERT_TRUE(reports.back());
    EXPECT_EQ(reports.back()->highlight, (ColorTint{0.5f, "#EF9286"}));
    // Editing one tab must leave the other tab's tint as it was stored.
    EXPECT_EQ(reports.back()->shadow, tintItem().shadow);
    EXPECT_EQ(label(*panel), "50");
    EXPECT_TRUE(panel->sliderView->isUserInteractionEnabled());

    slide(*panel, 0.8f);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_FLOAT_EQ(reports.back()->highlight.intensity, 0.8f);

    tap(*panel->colorsView->noneButton());
    ASSERT_EQ(reports.size(), 3u);
    // The neutral tint is written without the "#" that the swatch colours carry, and the
    // comparison needs it exactly so.
    EXPECT_EQ(reports.back()->highlight, (ColorTint{0, "FFFFFF"}));
    EXPECT_EQ(label(*panel), "0");
    // With no colour chosen there is nothing for an intensity to act on, so the slider is locked
    // until a swatch is tapped.
    EXPECT_FALSE(panel->sliderView->isUserInteractionEnabled());

    // On the shadow tab "none" is black at 0.
    tap(*panel->shadowButton);
    settle();
    tap(*panel->colorsView->noneButton());
    ASSERT_EQ(reports.size(), 4u);
    EXPECT_EQ(reports.back()->shadow, (ColorTint{0, "000000"}));
    // Both tabs edit the same item, so the neutral highlight written earlier is still there in a
    // report from the shadow tab.
    EXPECT_EQ(reports.back()->highlight, (ColorTint{0, "FFFFFF"}));
}

// Swatch 3 is already selected by the stored highlight, so tapping it changes nothing and must
// stay silent. "None" follows the same rule: the first tap reports, the second does not.
TEST_F(FilterTintSettingViewTest, TappingTheSelectedSwatchReportsNothing) {
    auto panel = open(tintItem());
    tap(*swatch(*panel, 3));
    EXPECT_TRUE(reports.empty());
    tap(*panel->colorsView->noneButton());
    ASSERT_EQ(reports.size(), 1u);
    tap(*panel->colorsView->noneButton());
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(FilterTintSettingViewTest, SwitchingTabsShowsThatTabsListColourAndIntensity) {
    auto item = tintItem();
    auto panel = open(item);
    tap(*panel->shadowButton);
    settle();
    EXPECT_EQ(panel->selectedButton, panel->shadowButton);
    EXPECT_EQ(panel->colorsView->colors, FilterTintSettingView::shadowColors());
    // Comparing `colors` only proves that the list was swapped; this loop proves that the buttons
    // were recoloured with it.
    for (std::size_t i = 0; i < panel->colorsView->colorButtons.size(); ++i)
        EXPECT_EQ(swatch(*panel, i)->color, FilterTintSettingView::shadowColors()[i]);
    EXPECT_EQ(panel->colorsView->selectedButton(), swatch(*panel, 5));
    EXPECT_EQ(label(*panel), "70");
    EXPECT_TRUE(panel->sliderView->isUserInteractionEnabled());
    // Colours are resolved to one style first, so that the comparison is between concrete values
    // and not between dynamic colours.
    constexpr auto kLight = gfx::UserInterfaceStyle::Light;
    EXPECT_EQ(panel->shadowButton->titleColor(ui::ControlState::Normal).resolved(kLight),
              foundation::ColorUtilities::text1().resolved(kLight));
    EXPECT_EQ(panel->highlightButton->titleColor(ui::ControlState::Normal).resolved(kLight),
              gfx::Color::grey(0.6).resolved(kLight));
    // The indicator slides under the shadow tab.
    const gfx::Rect tab = panel->shadowButton->frame();
    // The indicator is 4 high, so a centre 2 above the container's bottom puts its lower edge
    // flush with the container's.
    EXPECT_EQ(panel->underLineView()->center(),
              (gfx::Point{tab.midX(), panel->buttonContainer->bounds().height() - 2}));
    EXPECT_EQ(panel->underLineView()->bounds().size, (gfx::Size{24, 4}));
    EXPECT_TRUE(reports.empty()) << "switching tabs reports nothing";

    // Colours are matched as written: another letter case selects "none" and leaves the tint alone.
    item.shadow.color = "#0072bc";
    // Assigning the item is followed by `selectTab` on the tab already showing, which makes the
    // controls read the new values.
    panel->adjust = item;
    panel->defaultAdjust = item;
    panel->selectTab(false, false);
    EXPECT_EQ(panel->colorsView->selectedButton(), panel->colorsView->noneButton());
    EXPECT_FALSE(panel->sliderView->isUserInteractionEnabled());
    // Showing "none" for an unknown colour is display only: the stored colour and its 0.7 survive
    // until the user taps something.
    EXPECT_EQ(panel->adjust->shadow, (ColorTint{0.7f, "#0072bc"}));
    EXPECT_TRUE(reports.empty());

    // Back on the highlight tab its own list and selection return.
    tap(*panel->highlightButton);
    settle();
    EXPECT_EQ(panel->colorsView->colors, FilterTintSettingView::highlightColors());
    // The mixed case is part of the expected value, since matching is by exact spelling.
    EXPECT_EQ(swatch(*panel, 2)->color, "#f2E17C");
    EXPECT_EQ(panel->colorsView->selectedButton(), swatch(*panel, 3));
    EXPECT_EQ(label(*panel), "30");
    EXPECT_EQ(panel->underLineView()->center().x, panel->highlightButton->frame().midX());
}

// Without an item the controls keep their own state: a tap still selects, sets the label to "50"
// and unlocks the slider. The callback runs for the tap and for the slide, each time with an empty
// value, and `adjust` must not come into being on the way.
TEST_F(FilterTintSettingViewTest, WithoutAnItemTheControlsReactAndNothingIsWritten) {
    auto panel = open(std::nullopt);
    EXPECT_EQ(panel->colorsView->selectedButton(), panel->colorsView->noneButton());
    EXPECT_EQ(label(*panel), "0");
    EXPECT_FALSE(panel->sliderView->isUserInteractionEnabled());
    tap(*swatch(*panel, 1));
    EXPECT_EQ(panel->colorsView->selectedButton(), swatch(*panel, 1));
    EXPECT_EQ(label(*panel), "50");
    EXPECT_TRUE(panel->sliderView->isUserInteractionEnabled());
    slide(*panel, 0.2f);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_FALSE(reports[0]);
    EXPECT_FALSE(reports[1]);
    EXPECT_FALSE(panel->adjust);
}

TEST_F(FilterTintSettingViewTest, CloseReportsTheOpeningValuesOnceThenFinishesAndConfirmOnlyFinishes) {
    const AdjustModel item = tintItem();
    auto panel = open(item);
    tap(*swatch(*panel, 0));
    slide(*panel, 0.9f);
    tap(*panel->shadowButton);
    settle();
    tap(*panel->colorsView->noneButton());
    // Swatch, slider and "none" make three reports; the tab switch between them adds none.
    ASSERT_EQ(reports.size(), 3u);
    log.clear();
    reports.clear();
    // Closing undoes the three edits for the listener with a single report of the opening item,
    // and only then says it has finished. A listener that drops the panel on `finished` has
    // therefore already received the restored values.
    panel->closeButtonClick();
    EXPECT_FALSE(panel->superview());
    EXPECT_EQ(log, (std::vector<std::string>{"valueChanged", "finished"}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0], item);

    auto confirmed = open(item);
    tap(*swatch(*confirmed, 6));
    // Drops the `valueChanged` entry of the tap, so that what remains comes from confirming alone.
    // Confirming sends no further report because the listener already holds the latest edit.
    log.clear();
    confirmed->confirmButtonClick();
    EXPECT_FALSE(confirmed->superview());
    EXPECT_EQ(log, (std::vector<std::string>{"finished"}));
}

TEST_F(FilterTintSettingViewTest, SwatchesAreAsLargeAsTheRowAllows) {
    auto row = ui::make<FilterTintColorView>();
    root->addSubview(row);
    struct Case {
        gfx::Size size;
        double side;
    };
    // n = 7: side = min((W - 9 - 24) / 8, H).
    const std::vector<Case> cases{{{353, 60}, 40}, {{353, 30}, 30}, {{193, 44}, 20}, {{33, 10}, 0}};
    // One row is reused for the whole table, so each case also checks that a new frame replaces
    // the earlier layout. Worked through: (353 - 33) / 8 = 40 fits a height of 60; a height of 30
    // cuts it to 30; (193 - 33) / 8 = 20; and a width of 33 leaves 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.width) + " x " + std::to_string(c.size.height));
        row->setFrame({0, 0, c.size.width, c.size.height});
        row->layoutIfNeeded();
        const double y = (c.size.height - c.side) / 2;
        EXPECT_EQ(row->noneButton()->frame(), (gfx::Rect{0, y, c.side, c.side}));
        // The divider stands 4 past the "none" button, is 2 wide and is followed by another 4,
        // which is where the 10 before the first swatch comes from. In the 353 x 60 case it starts
        // at x = 44, and the swatches start at 50, 94 and so on.
        EXPECT_EQ(row->dividingLine()->frame(), (gfx::Rect{c.side + 4, (c.size.height - 10) / 2, 2, 10}));
        for (std::size_t i = 0; i < row->colorButtons.size(); ++i)
            EXPECT_EQ(row->colorButtons[i]->frame(),
                      (gfx::Rect{c.side + 10 + double(i) * (c.side + 4), y, c.side, c.side}))
                << "swatch " << i;
    }
}

TEST_F(FilterTintSettingViewTest, ASelectedSwatchShowsARingAroundAnInsetFill) {
    auto panel = open(tintItem());
    const auto& selected = swatch(*panel, 3);
    const auto& plain = swatch(*panel, 4);
    ASSERT_TRUE(selected->isSelected());
    EXPECT_EQ(selected->layer()->borderWidth(), 2);
    EXPECT_EQ(plain->layer()->borderWidth(), 0);
    // The inset of 3 is the ring's 2 plus a gap of 1.
    EXPECT_EQ(selected->colorView()->frame(),
              (gfx::Rect{3, 3, selected->bounds().width() - 6, selected->bounds().height() - 6}));

    // Converting to `nullptr` gives window coordinates, the ones in which the snapshot is sampled.
    const gfx::Rect s = selected->convert(selected->bounds(), nullptr);
    const gfx::Rect p = plain->convert(plain->bounds(), nullptr);
    const testkit::Pixel main = pixelOf(foundation::ColorUtilities::mainColor());
    const testkit::Pixel fillOfSelected = pixelOf(foundation::ColorUtilities::fromHex("#A4EDAE"));
    // This is the colour expected at swatch 4 of the highlight list, so reordering that list means
    // changing it here as well.
    const testkit::Pixel fillOfPlain = pixelOf(foundation::ColorUtilities::fromHex("#89DCE5"));
    const auto shot = snapshot();
    // Selected: ring at the edge, a gap showing the panel, then the fill.
    EXPECT_TRUE(pixelNear(*shot, s.midX(), s.minY() + 1, main, 30));
    // The gap runs from 2 to 3 points below the top edge, so 2.5 hits its middle. It must match
    // neither the fill nor the ring.
    EXPECT_FALSE(pixelNear(*shot, s.midX(), s.minY() + 2.5, fillOfSelected, 30));
    EXPECT_FALSE(pixelNear(*shot, s.midX(), s.minY() + 2.5, main, 30));
    EXPECT_TRUE(pixelNear(*shot, s.midX(), s.minY() + 4, fillOfSelected, 12));
    EXPECT_TRUE(pixelNear(*shot, s.midX(), s.midY(), fillOfSelected, 12));
    // Unselected: the colour from edge to edge.
    EXPECT_TRUE(pixelNear(*shot, p.midX(), p.minY() + 1, fillOfPlain, 12));
    EXPECT_TRUE(pixelNear(*shot, p.midX(), p.minY() + 2.5, fillOfPlain, 12));
}

} // namespace
} // namespace panels
