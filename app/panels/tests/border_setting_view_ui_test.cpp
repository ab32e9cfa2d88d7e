// The outline sheet on its own, over a recording layer: what opening shows (and leaves alone), the
// entries' working copies, swatches, the eyedropper and the layout of both rows.
#include <panels/BorderColorCell.h>
#include <panels/BorderSettingDelegate.h>
#include <panels/BorderSettingView.h>
#include <panels/BorderStyleCell.h>
#include <panels/Interfaces.h>

#include <foundation/ColorUtilities.h>

#include <testkit/ScreenTest.h>

#include <ui/CollectionView.h>
#include <ui/CollectionViewCell.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/ScrollView.h>
#include <ui/ShapeLayer.h>
#include <ui/Slider.h>
#include <ui/Window.h>

#include <gfx/UserInterfaceStyle.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace panels {
namespace {

gfx::Color hex(const char* text) {
    return foundation::ColorUtilities::fromHex(text);
}

// A layer's outline as the sheet reads and writes it; every call is kept.
class RecordingOutlineLayer : public BorderSettingDelegate {
public:
    // Fields that a call does not carry keep a neutral value: no style for the width and colour
    // calls, and width 0 for setBorderColors.
    struct Call {
        std::string what;
        std::optional<BorderStyle> style;
        std::vector<gfx::Color> colors;
        double width{0};
    };
    // Stores the values as well as logging them, so a later read by the sheet returns what it last
    // wrote.
    void setBorder(ui::View*, BorderStyle s, const std::vector<gfx::Color>& c, double w) override {
        calls.push_back({"setBorder", s, c, w});
        style = s, colors = c, width = w;
    }
    void setBorderWidth(ui::View*, double w) override {
        calls.push_back({"setBorderWidth", std::nullopt, {}, w});
        width = w;
    }
    void setBorderColors(ui::View*, const std::vector<gfx::Color>& c) override {
        calls.push_back({"setBorderColors", std::nullopt, c, 0});
        colors = c;
    }
    double borderWidth(ui::View*) const override { return width; }
    BorderStyle borderStyle(ui::View*) const override { return style; }
    std::vector<gfx::Color> borderColors(ui::View*) const override { return colors; }
    void borderSettingCancelled(ui::View*) override {}
    void borderSettingConfirmed(ui::View*) override {}

    BorderStyle style{BorderStyle::clear};
    std::vector<gfx::Color> colors;
    // The starting width appears as "30" in the sheet's label, which shows hundredths.
    double width{0.3};
    std::vector<Call> calls;
};

class OutlineSheetTest : public testkit::ScreenTest {
protected:
    OutlineSheetTest() {
        registerInterfaces();
        root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
        window().setRootView(root);
    }

    // Tests set the layer's style, colours and width before calling this, because
    // loadDefaultSetting() takes the opening state from the delegate. For the same reason the
    // delegate is assigned before that call. Until then sheet is null, and the helpers below must
    // not be used.
    void open() {
        // 666 + 178 = 844, so the sheet sits flush with the bottom of the root view.
        sheet = ui::make<BorderSettingView>(gfx::Rect{0, 666, 390, 178});
        sheet->removeColorPicker = [this] { ++pickerEnds; };
        sheet->shouldShowColorPicker = [this](BorderSettingView&) { ++pickerStarts; };
        root->addSubview(sheet);
        sheet->delegate = layer;
        sheet->loadDefaultSetting();
        runTurns(2);
    }
    ui::CollectionView& list() const { return *sheet->collectionView; }
    // Section 0 holds the swatches and section 1 the styles. Layout runs first so that the cells
    // match the current data and scroll position. The result is null when the list has no cell for
    // the row or the cell has another type.
    BorderColorCell* swatch(int row) {
        list().layoutIfNeeded();
        return dynamic_cast<BorderColorCell*>(list().cellForItem({0, row}));
    }
    BorderStyleCell* style(int row) {
        list().layoutIfNeeded();
        return dynamic_cast<BorderStyleCell*>(list().cellForItem({1, row}));
    }
    // Taps the middle of the cell as a user would. A failed assertion leaves only this helper, not
    // the calling test, which then carries on without the tap.
    void choose(int section, int row) {
        list().layoutIfNeeded();
        auto* cell = list().cellForItem({section, row});
        ASSERT_TRUE(cell) << section << ", " << row;
        tap(centerOf(*cell));
        runTurns(2);
    }
    // Rows for which the list returns no cell are skipped, so a framed swatch without a cell would
    // be left out of the result.
    std::vector<int> framedSwatches() {
        std::vector<int> rows;
        for (int row = 0; row < list().numberOfItems(0); ++row)
            if (auto* cell = swatch(row); cell && cell->hasSelected())
                rows.push_back(row);
        return rows;
    }
    // The row of the swatch with these colours in the list shown.
    int swatchRow(const std::vector<std::string>& colors) const {
        // Compares the whole list of texts, so order, count and letter case matter. Returns the
        // first match, or -1 when there is none.
        for (std::size_t i = 0; i < sheet->colors.size(); ++i)
            if (sheet->colors[i].colors == colors)
                return int(i);
        return -1;
    }

    std::shared_ptr<ui::View> root;
    std::shared_ptr<RecordingOutlineLayer> layer = std::make_shared<RecordingOutlineLayer>();
    std::shared_ptr<BorderSettingView> sheet;
    int pickerStarts = 0;
    int pickerEnds = 0;
};

TEST_F(OutlineSheetTest, ALayerWithoutOutlineSelectsNoneWithoutSliderOrSwatches) {
    open();
    ASSERT_TRUE(sheet->selectedStyle());
    EXPECT_EQ(sheet->selectedStyle()->borderStyle, BorderStyle::clear);
    EXPECT_TRUE(sheet->sliderContainerView->isHidden());
    EXPECT_TRUE(sheet->colors.empty());
    EXPECT_EQ(list().numberOfItems(0), 0);
    // Seven rows include the separator, which takes row 1 between the none entry and the real
    // styles.
    EXPECT_EQ(list().numberOfItems(1), 7);
    // Opening may read the layer but must not write to it.
    EXPECT_TRUE(layer->calls.empty());
    EXPECT_EQ(sheet->valueLabel->text(), "30");
    // The none entry wears the frame.
    EXPECT_DOUBLE_EQ(style(0)->layer()->borderWidth(), 2);
    EXPECT_DOUBLE_EQ(style(2)->layer()->borderWidth(), 0);
}

TEST_F(OutlineSheetTest, UnmatchedDualColoursShowInTheEyedropperAndStayOnTheLayer) {
    layer->style = BorderStyle::dual;
    layer->colors = {hex("#123456"), hex("#ABCDEF")};
    layer->width = 0.8;
    open();
    EXPECT_EQ(sheet->selectedStyle()->borderStyle, BorderStyle::dual);
    EXPECT_FALSE(sheet->sliderContainerView->isHidden());
    // The slider holds a float, so 0.8 is compared at float precision.
    EXPECT_FLOAT_EQ(sheet->sliderView->value(), 0.8f);
    ASSERT_FALSE(sheet->colors.empty());
    ASSERT_TRUE(sheet->colors.front().isEyedropper());
    auto* picker = swatch(0);
    ASSERT_TRUE(picker);
    // The eyedropper swatch shows just the first of the two unmatched colours, while the entry's
    // defaultColors keep both.
    EXPECT_EQ(picker->colors, (std::vector<std::string>{"#123456"}));
    // Showing the layer's colour in the eyedropper does not count as selecting it, so no swatch
    // has a frame.
    EXPECT_TRUE(framedSwatches().empty());
    // Scrolled to the eyedropper swatch: it is on screen.
    const auto shown = picker->convert(picker->bounds(), root.get());
    EXPECT_GE(shown.minX(), 0);
    EXPECT_LE(shown.maxX(), 390);
    // Nothing reached the layer: both colours are still there.
    EXPECT_TRUE(layer->calls.empty());
    EXPECT_EQ(layer->colors, (std::vector<gfx::Color>{hex("#123456"), hex("#ABCDEF")}));
    EXPECT_EQ(sheet->selectedStyle()->defaultColors, (std::vector<std::string>{"#123456", "#ABCDEF"}));
}

TEST_F(OutlineSheetTest, MatchingColoursFrameTheirSwatchAndTheEyedropperIsIdle) {
    layer->style = BorderStyle::single;
    layer->colors = {hex("#FF3B30")};
    open();
    const int row = swatchRow({"#FF3B30"});
    // Greater than 0 rules out two cases at once: -1 for a colour that was not found, and row 0,
    // the eyedropper.
    ASSERT_GT(row, 0);
    EXPECT_EQ(framedSwatches(), std::vector<int>{row});
    // Since a swatch matches, the eyedropper shows its own grey and not the layer's colour.
    EXPECT_EQ(swatch(0)->colors, (std::vector<std::string>{"#EBEBEB"}));
    EXPECT_TRUE(layer->calls.empty());

    // The white swatch has a thin grey border in the light style only.
    const int white = swatchRow({"#FFFFFF"});
    ASSERT_GT(white, 0);
    EXPECT_DOUBLE_EQ(swatch(white)->shapeLayer()->lineWidth(), 1);
    EXPECT_EQ(swatch(white)->shapeLayer()->strokeColor(), foundation::ColorUtilities::gray92());
    EXPECT_DOUBLE_EQ(swatch(row)->shapeLayer()->lineWidth(), 0);
    // The sheet stays open and is not reloaded, so the cells have to follow the style change by
    // themselves.
    window().setSystemUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    runTurns(1);
    EXPECT_DOUBLE_EQ(swatch(white)->shapeLayer()->lineWidth(), 0);

    // Another swatch: the layer takes its colours, the frame moves.
    const int black = swatchRow({"#000000"});
    choose(0, black);
    ASSERT_FALSE(layer->calls.empty());
    EXPECT_EQ(layer->calls.back().what, "setBorderColors");
    EXPECT_EQ(layer->colors, std::vector<gfx::Color>{hex("#000000")});
    EXPECT_EQ(framedSwatches(), std::vector<int>{black});
}

TEST_F(OutlineSheetTest, EntriesApplyTogetherAndKeepTheirWidthsWhileOpen) {
    open();
    // The separator does nothing.
    choose(1, BorderSettingView::kSeparatorRow);
    EXPECT_TRUE(layer->calls.empty());

    choose(1, 2); // single
    // One call carries style, colours and width together, so the layer never has the new style
    // with old colours.
    ASSERT_EQ(layer->calls.size(), 1u);
    EXPECT_EQ(layer->calls[0].what, "setBorder");
    EXPECT_EQ(layer->calls[0].style, BorderStyle::single);
    EXPECT_EQ(layer->calls[0].colors, std::vector<gfx::Color>{hex("#FFFFFF")});
    EXPECT_DOUBLE_EQ(layer->calls[0].width, 0.3);
    EXPECT_FALSE(sheet->sliderContainerView->isHidden());
    EXPECT_FALSE(sheet->colors.empty());

    sheet->sliderView->setValue(0.62f);
    // The handler is called directly, in place of a drag on the slider.
    sheet->sliderValueChanged(*sheet->sliderView);
    EXPECT_EQ(layer->calls.back().what, "setBorderWidth");
    // 0.62f is not exactly 0.62 once widened to double, hence the small tolerance here and below.
    EXPECT_NEAR(layer->width, 0.62, 1e-6);
    EXPECT_EQ(sheet->valueLabel->text(), "62");

    choose(1, 3); // dash: its own width
    EXPECT_EQ(layer->calls.back().style, BorderStyle::dash);
    // The layer is at 0.62 by now, so this 0.3 comes from the dash entry's own working copy and
    // not from the layer.
    EXPECT_DOUBLE_EQ(layer->calls.back().width, 0.3);
    choose(1, 2); // single again: the width it was left with
    EXPECT_EQ(layer->calls.back().style, BorderStyle::single);
    EXPECT_NEAR(layer->calls.back().width, 0.62, 1e-6);
    EXPECT_NEAR(sheet->sliderView->value(), 0.62, 1e-6);

    choose(1, 0); // none
    // Choosing none also goes through setBorder, with the clear style, so the layer is told to
    // drop its outline.
    EXPECT_EQ(layer->calls.back().what, "setBorder");
    EXPECT_EQ(layer->calls.back().style, BorderStyle::clear);
    EXPECT_TRUE(sheet->sliderContainerView->isHidden());
}

TEST_F(OutlineSheetTest, APickedColourIsTheOnlyColourAndReachesTheLayerWhereverTheRowIsScrolled) {
    layer->style = BorderStyle::neon;
    layer->colors = {hex("#D460C5"), hex("#D460C5")};
    open();
    // Row 0 is the eyedropper: tapping it asks the owner to show the colour picker.
    choose(0, 0);
    EXPECT_EQ(pickerStarts, 1);

    // Scroll the eyedropper swatch out of sight first.
    auto* band = list().scrollViewForSection(0);
    ASSERT_TRUE(band);
    // Content width less visible width is the largest offset, which puts the far end of the swatch
    // row on screen.
    band->setContentOffset({band->contentSize().width - band->bounds().size.width, 0});
    runTurns(1);
    const auto picked = gfx::Color::rgb(0.1, 0.8, 0.3);
    // The colour must arrive although the eyedropper swatch has been scrolled away, so the sheet
    // cannot depend on that cell being visible.
    sheet->setColorFromPicker(picked);
    ASSERT_FALSE(layer->calls.empty());
    EXPECT_EQ(layer->calls.back().what, "setBorderColors");
    EXPECT_EQ(layer->colors, std::vector<gfx::Color>{picked});
    // The channels become bytes rounded to the nearest: 0.1 × 255 = 25.5 gives 26 or 1A, 0.8 × 255
    // = 204 gives CC, and 0.3 × 255 = 76.5 gives 77 or 4D. This single text replaces both neon
    // colours.
    const std::vector<std::string> one{"#1ACC4D"};
    EXPECT_EQ(sheet->selectedStyle()->defaultColors, one);
    EXPECT_EQ(sheet->selectedStyle()->colorFromPicker, one);
    // Index 4 is the neon entry. The picked colour must be stored in the sheet's list, not just in
    // the current selection, or it would be lost when another style is chosen.
    EXPECT_EQ(sheet->outlineStyles[4].defaultColors, one);
}

TEST_F(OutlineSheetTest, RowsLayOutAsSpecifiedAndTheSliderTakesNearbyTouches) {
    layer->style = BorderStyle::single;
    layer->colors = {hex("#FFFFFF")};
    open();
    // Swatch groups 34 × 30 with 2-point insets; style row 455 wide.
    auto first = list().layoutAttributesForItem({0, 1});
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->frame.height(), 30);
    // 34 less an inset of 2 on each side leaves 30.
    EXPECT_DOUBLE_EQ(first->frame.width(), 30);
    auto none = list().layoutAttributesForItem({1, 0});
    auto separator = list().layoutAttributesForItem({1, 1});
    auto single = list().layoutAttributesForItem({1, 2});
    auto last = list().layoutAttributesForItem({1, 6});
    ASSERT_TRUE(none && separator && single && last);
    EXPECT_DOUBLE_EQ(separator->frame.minX() - none->frame.minX(), 46);
    EXPECT_EQ(separator->frame.size, (gfx::Size{1, 14}));
    // 20 is half of 54 − 14, which centres the separator beside entries 54 high.
    EXPECT_DOUBLE_EQ(separator->frame.minY() - none->frame.minY(), 20);
    EXPECT_EQ(single->frame.size, (gfx::Size{72, 54}));
    EXPECT_DOUBLE_EQ(single->frame.minX() - separator->frame.maxX(), 4);
    // The group ends 8 after the last entry: 455 from the group's start 4 before the none entry.
    EXPECT_DOUBLE_EQ(last->frame.maxX() + 8 - (none->frame.minX() - 4), 455);

    // No swatches: 8-point groups.
    choose(1, 0);
    runTurns(2);
    EXPECT_EQ(list().numberOfItems(0), 0);

    // Within the slider's container, a touch up to 10 points beside the slider moves it.
    choose(1, 2);
    auto& slider = *sheet->sliderView;
    // hitTest on the sheet takes points in the sheet's coordinates, so the slider's bounds are
    // converted to them.
    const auto sliderFrame = slider.convert(slider.bounds(), sheet.get());
    // 8 and 12 points lie on either side of the 10-point margin: the first touch goes to the
    // slider, the second falls through to the container.
    EXPECT_EQ(sheet->hitTest({sliderFrame.maxX() + 8, sliderFrame.midY()}, nullptr), &slider);
    EXPECT_EQ(sheet->hitTest({sliderFrame.maxX() + 12, sliderFrame.midY()}, nullptr),
              sheet->sliderContainerView.get());
}

} // namespace
} // namespace panels
