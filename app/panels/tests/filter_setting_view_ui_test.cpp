// The filter and adjust sheet on its own over a recording layer: its tabs and indicator, the reset and
// compare controls, the tint sub-panel it opens, the adjust slider and the touches along its top.
#include "support/FilterSettingRecorder.h"

#include <panels/FilterSettingModel.h>
#include <panels/FilterSettingView.h>
#include <panels/FilterTintSettingView.h>
#include <panels/Interfaces.h>

#include <foundation/AdjustSliderView.h>
#include <foundation/SliderWithValueView.h>

#include <components/CornerRadiusView.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/Touch.h>
#include <ui/Window.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace panels {
namespace {

using testing::RecordingLayer;

// A namespace-scope object, so it is constructed before any test body or fixture in this file
// runs.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// With the sheet's height of 240 this puts its lower edge at 844, flush with the bottom of the
// root view.
constexpr double kSheetTop = 604;
// Rows in the model's adjustData(), used both to index that list and to build index paths. They
// depend on the order of the list, so reordering the adjustments means changing these too.
constexpr int kBrightness = 0;
constexpr int kContrast = 1;
constexpr int kTint = 7;

class FilterSheetTest : public testkit::ScreenTest {
protected:
    // The interfaces are registered before the sheet is made, and the delegate is set before the
    // first layout. The recorder already exists here, because its member initialiser runs ahead of
    // the constructor body.
    FilterSheetTest() {
        registerInterfaces();
        root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
        window().setRootView(root);
        sheet = ui::make<FilterSettingView>(gfx::Rect{0, kSheetTop, 390, 240});
        root->addSubview(sheet);
        sheet->delegate = layer;
        root->layoutIfNeeded();
    }

    FilterSettingModel& model() { return *sheet->filterModel(); }
    // Looks the row up by package id, so tests do not depend on the order of the filters. An
    // unknown id fails the test but still returns the list's size, one past the last row; a fatal
    // ASSERT cannot be used in a function that returns a value.
    int filterRow(const std::string& id) {
        const auto& list = model().filterData();
        const auto found =
            std::find_if(list.begin(), list.end(), [&](const auto& e) { return e.packageID == id; });
        EXPECT_NE(found, list.end()) << id;
        return int(found - list.begin());
    }
    // The indicator's centre in the tab row and the centre of a tab button there.
    gfx::Point indicatorCentre() const { return sheet->underLineView()->center(); }
    // The indicator is 4 points high, so a centre 2 points above the container's lower edge makes
    // it rest on that edge. The x comes from the button's frame, which is relative to its own
    // superview.
    gfx::Point expectedCentre(const ui::Button& button) const {
        return {button.frame().x() + button.frame().width() / 2,
                sheet->buttonContainer->bounds().height() - 2};
    }
    // Sends a single phase, so a test can inspect the layer while the finger is still down.
    void finger(ui::Touch::Phase phase, gfx::Point point) { host().sendTouches({{1, phase, point}}); }

    std::shared_ptr<ui::View> root;
    std::shared_ptr<FilterSettingView> sheet;
    std::shared_ptr<RecordingLayer> layer = std::make_shared<RecordingLayer>();
};

TEST_F(FilterSheetTest, ANewSheetShowsTheFilterTabAtFullIntensityWithoutReset) {
    EXPECT_FALSE(sheet->filterContainerView->isHidden());
    EXPECT_TRUE(sheet->adjustContainerView->isHidden());
    EXPECT_EQ(sheet->selectedButton(), sheet->filterButton.get());
    EXPECT_EQ(sheet->filterSliderView->valueLabel()->text(), "100");
    EXPECT_EQ(sheet->filterSliderView->defaultValue(), 1.0);
    EXPECT_TRUE(sheet->resetContainer->isHidden());
    const auto& line = *sheet->underLineView();
    EXPECT_EQ(line.superview(), sheet->buttonContainer.get());
    EXPECT_EQ(line.bounds().size, (gfx::Size{24, 4}));
    // Checked without running turns or settling: the first layout alone has to place the
    // indicator.
    EXPECT_EQ(indicatorCentre(), expectedCentre(*sheet->filterButton));
    EXPECT_EQ(sheet->filterButton->title(ui::ControlState::Normal), "Filter");
    EXPECT_TRUE(layer->sent.empty());
}

TEST_F(FilterSheetTest, TheAdjustTabShowsResetOnlyWhileAnAdjustmentIsChanged) {
    sheet->loadDefaultSetting();
    // Loading finishes on a later turn, so it is let through before the tab changes and cannot
    // overwrite what the following steps set.
    runTurns(2);
    tap(*sheet->adjustButton);
    settle();
    EXPECT_EQ(sheet->selectedButton(), sheet->adjustButton.get());
    EXPECT_EQ(indicatorCentre(), expectedCentre(*sheet->adjustButton));
    EXPECT_TRUE(sheet->filterContainerView->isHidden());
    EXPECT_TRUE(sheet->resetContainer->isHidden());

    model().selectAdjust(ui::IndexPath::forRow(kBrightness, 0), false);
    runTurns(1);
    ASSERT_FALSE(sheet->adjustSliderView->isHidden());
    // A finger on the slider's right part raises the brightness.
    const auto slider = sheet->adjustSliderView->convert(sheet->adjustSliderView->bounds(), nullptr);
    // The drag runs along the slider's mid-height from 50% to 70% of its width, in window
    // coordinates. Only the sign of the result is checked below, so the exact mapping from points
    // to brightness does not matter here.
    drag({slider.x() + slider.width() * 0.5, slider.y() + slider.height() / 2},
         {slider.x() + slider.width() * 0.7, slider.y() + slider.height() / 2});
    // Both checks are fatal because the next lines call back() on the list and dereference the
    // optional.
    ASSERT_FALSE(layer->sent.empty());
    ASSERT_TRUE(layer->sent.back().adjust);
    EXPECT_GT(layer->sent.back().adjust->brightness, 0);
    EXPECT_FALSE(sheet->resetContainer->isHidden());

    // The filter tab never shows it; back on the adjust tab it shows again.
    tap(*sheet->filterButton);
    EXPECT_TRUE(sheet->resetContainer->isHidden());
    tap(*sheet->adjustButton);
    EXPECT_FALSE(sheet->resetContainer->isHidden());

    tap(*sheet->resetContainer);
    EXPECT_TRUE(sheet->resetContainer->isHidden());
    // Reset sends no adjustments at all, not a set of neutral ones, and the selected row stays
    // where it was.
    EXPECT_FALSE(layer->sent.back().adjust);
    EXPECT_EQ(model().adjustSelectedIndexPath(), ui::IndexPath::forRow(kBrightness, 0));
}

TEST_F(FilterSheetTest, HoldingCompareShowsTheLayerUntouchedAndReleasingRestoresTheSheetsSettings) {
    sheet->loadDefaultSetting();
    runTurns(2);
    model().selectFilter(ui::IndexPath::forRow(filterRow("sepia"), 0), false, true, 1.0);
    // Set after the filter is selected, so 0.6 is the intensity the layer must end up with.
    model().filterIntensityChanged(0.6);
    model().selectAdjust(ui::IndexPath::forRow(kContrast, 0), false);
    model().adjustValueChanged(1.2);
    runTurns(1);
    ASSERT_FALSE(sheet->compareButton->isHidden());
    // A copy, since the touches below append to the list and a reference into it might not survive
    // that.
    const auto before = layer->sent.back();
    ASSERT_TRUE(before.filter && before.adjust);
    EXPECT_EQ(before.filter->id, "sepia");
    EXPECT_DOUBLE_EQ(before.filter->filterIntensity, 0.6);
    EXPECT_DOUBLE_EQ(before.adjust->contrast, 1.2);

    const auto compare = centerOf(*sheet->compareButton);
    finger(ui::Touch::Phase::Began, compare);
    // Pressing sends an entry with neither filter nor adjustments. The model keeps its values,
    // which is how the release can send the same pair again.
    EXPECT_FALSE(layer->sent.back().filter);
    EXPECT_FALSE(layer->sent.back().adjust);
    finger(ui::Touch::Phase::Ended, compare);
    EXPECT_EQ(layer->sent.back().filter, before.filter);
    EXPECT_EQ(layer->sent.back().adjust, before.adjust);

    // A finger that slides off the button before lifting brings them back too.
    finger(ui::Touch::Phase::Began, compare);
    // The lift now happens outside the button, so it takes a different path from the release
    // above; if it were ignored, the layer would stay without its settings.
    finger(ui::Touch::Phase::Moved, {compare.x, compare.y + 150});
    finger(ui::Touch::Phase::Ended, {compare.x, compare.y + 150});
    EXPECT_EQ(layer->sent.back().filter, before.filter);
    EXPECT_EQ(layer->sent.back().adjust, before.adjust);
}

TEST_F(FilterSheetTest, LoadingTakesTheLayersValuesOnTheNextTurnAndSendsNothing) {
    EditFilter sepia{"sepia", "Sepia", 0.5, "CISepiaTone", std::nullopt};
    AdjustParams adjust;
    adjust.brightness = 0.25;
    // Seeds the recorder with one entry as the layer's present state. The size check below then
    // shows that loading did not send anything back.
    layer->sent.push_back({sepia, adjust});
    sheet->loadDefaultSetting();
    // Directly after the call the first row is still selected; the sepia row appears only once the
    // turns have run.
    EXPECT_EQ(model().filterSelectedIndexPath().row(), 0);
    runTurns(2);
    EXPECT_EQ(layer->sent.size(), 1u);
    EXPECT_EQ(model().filterSelectedIndexPath().row(), filterRow("sepia"));
    EXPECT_EQ(sheet->filterSliderView->valueLabel()->text(), "50");
    EXPECT_DOUBLE_EQ(model().adjustData()[kBrightness].value, 0.25);
}

TEST_F(FilterSheetTest, TheTintSubPanelIsReusedAndAnimatesOnlyASwitchWhileOpen) {
    // Counts the panels among the sheet's subviews, which reveals both a second panel and one left
    // behind after closing.
    const auto countTints = [&] {
        return std::count_if(sheet->subviews().begin(), sheet->subviews().end(), [](const auto& view) {
            return bool(std::dynamic_pointer_cast<FilterTintSettingView>(view));
        });
    };
    auto highlight = model().adjustData()[kTint];
    // The row passed is where confirming returns to, not the tint's own row. The two calls use
    // different rows, so the end of the test can tell which callback ran.
    sheet->showTintSetting(highlight, ui::IndexPath::forRow(kBrightness, 0));
    // The sheet's own pointer is weak. This strong one keeps the panel alive after it leaves the
    // sheet, so removal is checked through the subviews.
    auto tint = sheet->tintSettingView.lock();
    ASSERT_TRUE(tint);
    EXPECT_EQ(tint->frame(),
              (gfx::Rect{0, FilterSettingView::topInsert, 390, 240 - FilterSettingView::topInsert}));
    EXPECT_EQ(tint->selectedButton, tint->highlightButton);
    // Forces the layout so that the centre read next is the indicator's final place under the
    // highlight button.
    tint->layoutIfNeeded();
    // Opening places the indicator at once.
    const auto highlightCentre = tint->underLineView()->center();

    auto shadows = highlight;
    shadows.type = AdjustType::shadowsTint;
    sheet->showTintSetting(shadows, ui::IndexPath::forRow(kContrast, 0));
    EXPECT_EQ(countTints(), 1);
    EXPECT_EQ(sheet->tintSettingView.lock(), tint);
    EXPECT_EQ(tint->selectedButton, tint->shadowButton);
    EXPECT_EQ(tint->adjust, shadows);
    EXPECT_EQ(tint->defaultAdjust, shadows);
    // The switch slides: the indicator is on its way, then under the shadow button.
    advance(0.1);
    // The view's centre may already hold the target during an animation, so the position on screen
    // is read from the presentation layer. It must lie strictly between the two buttons, which
    // fails if the switch jumps.
    const auto midway = tint->underLineView()->layer()->presentation().position;
    settle();
    const auto shadowCentre = tint->underLineView()->center();
    EXPECT_GT(midway.x, highlightCentre.x);
    EXPECT_LT(midway.x, shadowCentre.x);

    // The replaced callback returns to the row given last.
    tint->confirmButtonClick();
    EXPECT_EQ(countTints(), 0);
    EXPECT_EQ(model().adjustSelectedIndexPath(), ui::IndexPath::forRow(kContrast, 0));
}

TEST_F(FilterSheetTest, AnItemWithAnEmptyRangeLeavesTheSlidersProgress) {
    auto brightness = model().adjustData()[kBrightness];
    brightness.value = 0.5;
    sheet->showAdjustSlider(brightness);
    // Progress is the value's place in its range. The figures fit a range of -1 to 1: (0.5 + 1) /
    // 2 = 0.75, with the start at 0.5 for a value of 0.
    EXPECT_DOUBLE_EQ(sheet->adjustSliderView->progressValue(), 0.75);
    EXPECT_DOUBLE_EQ(sheet->adjustSliderView->startProgress(), 0.5);
    EXPECT_DOUBLE_EQ(sheet->adjustCenterConstraint->constant(), 21);

    auto flat = brightness;
    // With equal limits the place in the range would be 0 / 0, so no progress can be worked out.
    // The slider must keep the 0.75 of the item before, both when shown and when reloaded.
    flat.minValue = flat.maxValue = 0.3;
    flat.value = 0.3;
    sheet->showAdjustSlider(flat);
    EXPECT_DOUBLE_EQ(sheet->adjustSliderView->progressValue(), 0.75);
    sheet->reloadAdjust(flat);
    EXPECT_DOUBLE_EQ(sheet->adjustSliderView->progressValue(), 0.75);
    EXPECT_DOUBLE_EQ(sheet->adjustSliderView->startProgress(), 0.5);
}

TEST_F(FilterSheetTest, ATouchInTheTopStripReachesTheCanvasOnlyWhileBothControlsShow) {
    // The filter tab keeps reset hidden, so the cases that show it need the other tab.
    sheet->selectTab(false, false);
    // Points are in the sheet's coordinates, and a null result means the sheet does not claim the
    // touch, leaving it to whatever lies behind.
    const auto at = [&](gfx::Point point) { return sheet->hitTest(point, nullptr); };
    const gfx::Point strip{195, 30};
    const gfx::Point body{195, 120};
    struct Case {
        bool resetShown;
        bool compareShown;
        bool stripPassesThrough;
    };
    for (const Case& c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false},
                          Case{false, false, false}}) {
        // Both setters take a hidden flag, hence the negations.
        sheet->updateResetVisibility(!c.resetShown);
        sheet->setCompareHidden(!c.compareShown);
        // The button centres converted below come from the current layout, so it is brought up to
        // date for each case first.
        root->layoutIfNeeded();
        SCOPED_TRACE(::testing::Message() << "reset " << c.resetShown << ", compare " << c.compareShown);
        // The strip lets touches through in the first case only; with either control hidden the
        // sheet takes them itself.
        EXPECT_EQ(at(strip) == nullptr, c.stripPassesThrough);
        EXPECT_NE(at(body), nullptr);
        if (c.compareShown) {
            const auto compare =
                sheet->compareButton->convert(sheet->compareButton->bounds().center(), sheet.get());
            EXPECT_EQ(at(compare), sheet->compareButton.get());
        }
        if (c.resetShown) {
            const auto reset =
                sheet->resetContainer->convert(sheet->resetContainer->bounds().center(), sheet.get());
            // Only some hit is required here, since the view found may be one inside the
            // container.
            EXPECT_NE(at(reset), nullptr);
        }
    }
}

} // namespace
} // namespace panels
