/*
 * Opens the opacity sheet over an editor with three layers and follows it through sliding in,
 * dragging the slider, cancelling, confirming and retargeting. Opening the sheet places it below
 * the visible area, and a turn later the slide starts and the layer is handed over, so tests that
 * need the layer settle first while the animation test steps the clock itself. The slider writes
 * to the layer live; the history gains a step on a confirm that follows a change.
 */
#include "support/EditorScreenFixture.h"

#include <editor/TextRenderModel.h>

#include <panels/OpacitySettingView.h>

#include <ui/Button.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/Slider.h>

#include <algorithm>
#include <string>

namespace editor::fixtures {
namespace {

// The sheet starts this far below its resting place. On closing it travels 30 further, which gives
// the 208 used in the first test.
constexpr double kSheetHeight = 178;

// The editor on a photo layer at opacity 0.35 (left), a sticker (right) and a text layer over the centre.
class OpacityPanelTest : public EditorScreenTest {
protected:
    void SetUp() override {
        open();
        auto photo = photoLayer(300, gfx::AffineTransform::translation(-80, 0));
        photo->opacity = 0.35;
        auto text = std::make_shared<TextRenderModel>();
        text::TextModel words;
        words.title = "Hi";
        text->renderData.emplace(words);
        text->renderImage();
        text->transform = gfx::AffineTransform::translation(0, -120);
        // The list order sets the indices used throughout: 0 is the photo, 1 the sticker and 2 the
        // text.
        setLayers({photo, sticker(150, gfx::AffineTransform::translation(80, 0)), text});
        photoView = layerView(0);
        stickerView = layerView(1);
        textView = layerView(2);
    }

    // Null when no sheet is alive, as the screen refers to it weakly.
    std::shared_ptr<panels::OpacitySettingView> sheet() const {
        return std::dynamic_pointer_cast<panels::OpacitySettingView>(
            screen->layerSheets().opacitySettingView.lock());
    }
    // Opens the sheet for `view` and lets it slide into place.
    std::shared_ptr<panels::OpacitySettingView> openFor(const std::shared_ptr<EditRenderView>& view) {
        screen->layerSheets().showOpacitySettings(view);
        settle();
        return sheet();
    }
    double bottomViewBottom() const { return screen->bottomView->frame().maxY(); }
    // The model frame jumps to the end position as soon as a slide starts, while the presentation
    // frame is where the sheet appears at that moment. Tests of the motion need the second one.
    double sheetBottom(bool presentation = false) const {
        const auto& layer = *sheet()->layer();
        return (presentation ? layer.presentation() : layer.model()).frame().maxY();
    }
    // Drags the slider's thumb to `x` (window) on the slider's line.
    void slideTo(panels::OpacitySettingView& panel, double x) {
        auto& slider = *panel.sliderView;
        const auto bounds = slider.bounds();
        const auto thumb = slider.thumbRect(bounds, slider.trackRect(bounds), slider.value());
        // Converting to a null view gives window coordinates, which the drag takes. The start is
        // computed from the current value, so the drag begins on the thumb wherever it stands.
        const auto from = slider.convert(gfx::Point{thumb.midX(), thumb.midY()}, nullptr);
        drag(from, {x, from.y});
        settle();
    }
    // Aims 30 points past the end of the slider, so the value stops at its maximum without
    // depending on exact thumb geometry.
    void slideToEnd(panels::OpacitySettingView& panel) {
        slideTo(panel,
                panel.sliderView->convert(gfx::Point{panel.sliderView->bounds().maxX() + 30, 0}, nullptr).x);
    }
    static double opacityOf(const EditRenderView& view) { return view.editRenderModel()->opacity; }
    // A tap on the sheet's button labelled `label` ("cancel", "confirm").
    void press(const panels::OpacitySettingView& panel, const std::string& label) {
        std::shared_ptr<ui::View> found;
        for (const auto& view : panel.mainContentView()->subviews())
            if (std::dynamic_pointer_cast<ui::Button>(view) && view->accessibilityLabel() == label)
                found = view;
        ASSERT_TRUE(found) << label;
        tap(*found);
    }

    std::shared_ptr<EditRenderView> photoView, stickerView, textView;
};

TEST_F(OpacityPanelTest, TheSheetSlidesInThenTakesTheLayerAndSlidesOutOnClosing) {
    const auto records = screen->history().records().size();
    // Called directly rather than through openFor, which would settle and skip the states before
    // and during the slide.
    screen->layerSheets().showOpacitySettings(photoView);
    const auto panel = sheet();
    ASSERT_TRUE(panel);
    // Directly below the banner, parked out of sight.
    const auto& subviews = screen->view()->subviews();
    const auto at = std::find(subviews.begin(), subviews.end(), panel);
    ASSERT_NE(at, subviews.end());
    ASSERT_NE(at + 1, subviews.end());
    // Later subviews are drawn on top, so the banner right after the sheet covers it where they
    // overlap.
    EXPECT_EQ(*(at + 1), screen->adBannerView);
    EXPECT_EQ(panel->frame().height(), kSheetHeight);
    EXPECT_EQ(panel->frame().width(), screen->view()->bounds().width());
    EXPECT_NEAR(sheetBottom(), bottomViewBottom() + kSheetHeight, 1e-6);
    // Nothing of the layer yet.
    EXPECT_TRUE(panel->delegate.expired());
    // The slider still has a value of its own here, not the photo's 0.35.
    EXPECT_EQ(panel->sliderView->value(), 1.0f);
    EXPECT_EQ(screen->topBar->alpha(), 0) << "panel mode";

    // The next turn: the slide starts and the layer is handed over.
    runTurns(1);
    EXPECT_FALSE(panel->delegate.expired());
    EXPECT_FLOAT_EQ(panel->sliderView->value(), 0.35f);
    EXPECT_EQ(panel->valueLabel->text(), "35");
    EXPECT_NEAR(sheetBottom(), bottomViewBottom(), 1e-6);
    // The model is already at rest while the sheet on screen has more than 100 of its 178 points
    // to go.
    EXPECT_GT(sheetBottom(true), bottomViewBottom() + 100);
    // The two advances add up to 0.255 seconds, by which time the slide must be over; after the
    // first one the sheet has to be clearly between both ends.
    advance(0.125);
    const double halfway = sheetBottom(true);
    EXPECT_LT(halfway, bottomViewBottom() + kSheetHeight - 20);
    EXPECT_GT(halfway, bottomViewBottom() + 20);
    advance(0.13);
    EXPECT_NEAR(sheetBottom(true), bottomViewBottom(), 0.5);
    EXPECT_EQ(screen->topBar->alpha(), 0);

    // Closing: the top bar is back before the step; the sheet eases out to 208 and then goes.
    panel->handleConfirmButtonClick(*ui::make<ui::Button>());
    EXPECT_EQ(screen->topBar->alpha(), 1);
    EXPECT_NEAR(sheetBottom(), bottomViewBottom() + kSheetHeight + 30, 1e-6);
    // Taken from the presentation, since the model has already jumped to the closing position.
    const double start = sheetBottom(true);
    advance(0.125);
    // Ease-out covers more than half the way in the first half of the time.
    EXPECT_GT(sheetBottom(true) - start, (bottomViewBottom() + 208 - start) / 2);
    // The sheet stays in the view tree while it slides out and is removed once the slide has
    // ended.
    EXPECT_TRUE(panel->superview());
    advance(0.2);
    EXPECT_FALSE(panel->superview());
    EXPECT_EQ(screen->history().records().size(), records) << "nothing moved, nothing recorded";
}

TEST_F(OpacityPanelTest, TheSliderSetsTheOpacityLiveAndCancelOrConfirmSettleIt) {
    const auto records = screen->history().records().size();
    auto panel = openFor(photoView);
    ASSERT_TRUE(panel);
    // The text layer is hidden while the sheet is open, and both image layers stay visible.
    EXPECT_TRUE(textView->isHidden());
    EXPECT_FALSE(photoView->isHidden());
    EXPECT_FALSE(stickerView->isHidden());

    slideToEnd(*panel);
    EXPECT_EQ(panel->valueLabel->text(), "100");
    // Model and view must change together during the drag, before anything is confirmed.
    EXPECT_EQ(opacityOf(*photoView), 1);
    EXPECT_EQ(photoView->alpha(), 1);
    EXPECT_EQ(opacityOf(*stickerView), 1);

    // Cancel: the opacity comes back from the current step, nothing is recorded.
    press(*panel, "cancel");
    settle();
    // The layer is looked up again by index, so the check does not rely on the view held from
    // before the restore.
    EXPECT_DOUBLE_EQ(opacityOf(*layerView(0)), 0.35);
    EXPECT_DOUBLE_EQ(layerView(0)->alpha(), 0.35);
    EXPECT_EQ(screen->history().records().size(), records);
    EXPECT_FALSE(textView->isHidden());
    EXPECT_FALSE(panel->superview());

    // Confirm after a move: one opacity step.
    panel = openFor(layerView(0));
    EXPECT_TRUE(layerView(2)->isHidden());
    slideToEnd(*panel);
    press(*panel, "confirm");
    settle();
    // The drag may pass through many values, yet confirming adds a single step.
    ASSERT_EQ(screen->history().records().size(), records + 1);
    EXPECT_EQ(screen->history().records().back().type, EditRecordType::opacity);
    EXPECT_EQ(screen->editModel().renderData[0]->opacity, 1);
    EXPECT_FALSE(layerView(2)->isHidden());

    // Confirm without a move: nothing more.
    panel = openFor(layerView(0));
    panel->handleConfirmButtonClick(*ui::make<ui::Button>());
    settle();
    EXPECT_EQ(screen->history().records().size(), records + 1);
}

TEST_F(OpacityPanelTest, TheLabelTruncatesAndOpeningAgainReplacesTheSheet) {
    struct Case {
        double opacity;
        const char* label;
    };
    // Holding the previous sheet keeps it alive after it is replaced, so its missing superview can
    // be checked and a new sheet cannot turn up at the same address.
    std::shared_ptr<panels::OpacitySettingView> earlier;
    // 0.999 gives 99.9 and must read 99, where rounding would show 100. 0.35 guards the opposite
    // slip: as a float it is slightly below 0.35, and multiplied by 100 in double precision it
    // would truncate to 34.
    for (const auto& c : {Case{0.35, "35"}, Case{0.999, "99"}, Case{1, "100"}, Case{0, "0"}}) {
        SCOPED_TRACE(c.label);
        stickerView->editRenderModel()->opacity = c.opacity;
        const auto panel = openFor(stickerView);
        ASSERT_TRUE(panel);
        EXPECT_EQ(panel->valueLabel->text(), c.label);
        EXPECT_FLOAT_EQ(panel->sliderView->value(), float(c.opacity));
        if (earlier) {
            EXPECT_NE(panel, earlier);
            EXPECT_FALSE(earlier->superview());
        }
        earlier = panel;
    }
    const auto& subviews = screen->view()->subviews();
    // Four openings must leave one sheet in the view tree.
    EXPECT_EQ(std::count_if(subviews.begin(), subviews.end(),
                            [](const auto& view) {
                                return bool(std::dynamic_pointer_cast<panels::OpacitySettingView>(view));
                            }),
              1);
}

TEST_F(OpacityPanelTest, ATextLayerOrNoLayerOpensNothing) {
    // Counted before the calls, so that even a sheet added out of sight would show up as a
    // difference.
    const auto subviews = screen->view()->subviews().size();
    screen->layerSheets().showOpacitySettings(textView);
    screen->layerSheets().showOpacitySettings(nullptr);
    settle();
    EXPECT_FALSE(sheet());
    EXPECT_EQ(screen->view()->subviews().size(), subviews);
    EXPECT_EQ(screen->topBar->alpha(), 1);
    EXPECT_FALSE(textView->isHidden());
}

TEST_F(OpacityPanelTest, TappingTheOtherImageLayerRetargetsTheOpenSheet) {
    // The opacity is set on the model and the view alike, so the two agree before the sheet
    // touches the sticker.
    stickerView->editRenderModel()->opacity = 0.6;
    stickerView->setAlpha(0.6);
    auto panel = openFor(photoView);
    ASSERT_TRUE(panel);
    EXPECT_FLOAT_EQ(panel->sliderView->value(), 0.35f);

    tap(fromCenter(80, 0));
    settle();
    EXPECT_EQ(selected(), stickerView);
    EXPECT_FLOAT_EQ(panel->sliderView->value(), 0.6f);
    EXPECT_EQ(panel->valueLabel->text(), "60");

    // After the switch the drag must reach the sticker alone; the photo keeps 0.35 in both its
    // model and its view.
    slideToEnd(*panel);
    EXPECT_EQ(opacityOf(*stickerView), 1);
    EXPECT_EQ(stickerView->alpha(), 1);
    EXPECT_DOUBLE_EQ(opacityOf(*photoView), 0.35);
    EXPECT_DOUBLE_EQ(photoView->alpha(), 0.35);
}

} // namespace
} // namespace editor::fixtures
