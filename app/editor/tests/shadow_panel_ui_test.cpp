// The shadow sheet on the editor: what opening does to a layer, cancel and confirm, layers moved
// meanwhile, and drags of the move tabs on a turned layer.
#include "support/EditorScreenFixture.h"

#include <editor/TextRenderModel.h>

#include <panels/EditBarItemView.h>
#include <panels/EditBarView.h>
#include <panels/ShadowColorsView.h>
#include <panels/ShadowSettingView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/EditSlider.h>
#include <foundation/SliderWithValueView.h>

#include <ui/Button.h>
#include <ui/CollectionView.h>
#include <ui/CollectionViewCell.h>

#include <cmath>
#include <numbers>

namespace editor::fixtures {
namespace {

// The editor on a photo layer (left), a sticker (right) and a text layer over the centre.
class ShadowPanelTest : public EditorScreenTest {
protected:
    void SetUp() override {
        open();
        auto text = std::make_shared<TextRenderModel>();
        text::TextModel words;
        words.title = "Hi";
        // The words go in before the image is rendered, since renderImage takes no argument and
        // draws from renderData.
        text->renderData.emplace(words);
        text->renderImage();
        text->transform = gfx::AffineTransform::translation(0, -120);
        setLayers({photoLayer(200, gfx::AffineTransform::translation(-80, 60)),
                   sticker(120, gfx::AffineTransform::translation(90, 60)), text});
        // Indices follow the bottom-first order given to setLayers. The views are taken only after
        // that call because it reloads the canvas.
        photoView = layerView(0);
        stickerView = layerView(1);
        textView = layerView(2);
    }

    // Null when the weak pointer has expired or holds another kind of sheet, so the tests can use
    // it to ask whether a shadow sheet is there.
    std::shared_ptr<panels::ShadowSettingView> sheet() const {
        return std::dynamic_pointer_cast<panels::ShadowSettingView>(
            screen->layerSheets().shadowSettingView.lock());
    }
    std::shared_ptr<panels::ShadowSettingView> openFor(const std::shared_ptr<EditRenderView>& view) {
        screen->layerSheets().showShadowSetting(view);
        settle();
        return sheet();
    }
    // The tests use index 0 for the colours, 3 for moving the shadow and 4 for leaning it. An
    // index past the last tab throws.
    void tapTab(panels::ShadowSettingView& panel, std::size_t index) {
        tap(*panel.barView->editBarItems.at(index));
        runTurns(1);
    }
    // Calls the button handlers directly with a throwaway button, then settles so that the closing
    // is finished before anything is checked.
    void close(panels::ShadowSettingView& panel, bool confirmed) {
        if (confirmed)
            panel.handleConfirmButtonClick(*ui::make<ui::Button>());
        else
            panel.handleCancelButtonClick(*ui::make<ui::Button>());
        settle();
    }
    EditRenderModel& model(const std::shared_ptr<EditRenderView>& view) const {
        return *view->editRenderModel();
    }

    std::shared_ptr<EditRenderView> photoView, stickerView, textView;
};

TEST_F(ShadowPanelTest, TextLayersAndNoLayerOpenNothing) {
    screen->layerSheets().showShadowSetting(textView);
    screen->layerSheets().showShadowSetting(nullptr);
    settle();
    EXPECT_FALSE(sheet());
}

TEST_F(ShadowPanelTest, CancelTakesTheDefaultShadowAwayAndRecordsNothing) {
    // Counted before the sheet opens, so a step recorded by the opening itself would show up as
    // well.
    const auto records = screen->history().records().size();
    ASSERT_FALSE(model(photoView).shadowColor);
    auto panel = openFor(photoView);
    ASSERT_TRUE(panel);
    EXPECT_EQ(model(photoView).shadowColor, foundation::ColorUtilities::fromHex("#000000"));
    // The text layer is out of sight while the sheet is open, whereas the other image layer stays
    // visible. Closing has to bring the text back.
    EXPECT_TRUE(textView->isHidden());
    EXPECT_FALSE(stickerView->isHidden());

    close(*panel, false);
    EXPECT_FALSE(model(photoView).shadowColor);
    EXPECT_FALSE(textView->isHidden());
    EXPECT_EQ(screen->history().records().size(), records);
    EXPECT_FALSE(panel->superview());
}

TEST_F(ShadowPanelTest, ConfirmIsOneShadowStepThatOneUndoTakesBackWhole) {
    const auto records = screen->history().records().size();
    auto panel = openFor(stickerView);
    ASSERT_TRUE(panel);
    // Degree, then a drag in the move tab, then a colour.
    auto degree = panel->degreeView.lock();
    ASSERT_TRUE(degree);
    degree->sliderView()->setValue(0.7f);
    // The handler is called by hand after the value is set, which stands for the user's move of
    // the slider.
    degree->handleValueChange(*degree->sliderView());
    tapTab(*panel, 3);
    // The sticker is 120 / 3 = 40 points wide around (90, 60), so this drag starts well off it: in
    // the move tab the pan need not begin on the layer.
    drag(fromCenter(-120, -200), fromCenter(-90, -180));
    runTurns(1);
    tapTab(*panel, 0);
    auto colors = panel->colorsView.lock();
    ASSERT_TRUE(colors);
    // The cells must be laid out first, because the result of cellForItem is dereferenced without
    // a check.
    colors->collectionView()->layoutIfNeeded();
    tap(*colors->collectionView()->cellForItem({0, panels::ShadowColorsView::kFirstColorItem + 1}));
    runTurns(1);
    const auto changed = model(stickerView).translationTransform;
    EXPECT_NE(changed, gfx::AffineTransform::translation(14, 14));
    // The slider holds a float, and 0.7f differs from 0.7 by about 1e-8, hence the tolerance.
    EXPECT_NEAR(model(stickerView).shadowDegree, 0.7, 1e-6);

    close(*panel, true);
    // Three edits in three tabs still add a single record.
    ASSERT_EQ(screen->history().records().size(), records + 1);
    EXPECT_EQ(kinds().back(), EditRecordType::shadow);
    EXPECT_EQ(screen->editModel().renderData[1]->translationTransform, changed);

    screen->undo();
    settle();
    // The view is asked for again by its index, so the check holds even if the undo rebuilds the
    // canvas.
    const auto& back = model(layerView(1));
    EXPECT_FALSE(back.shadowColor);
    // 0.3 and (14, 14) are the values of a layer whose shadow was never touched.
    EXPECT_DOUBLE_EQ(back.shadowDegree, 0.3);
    EXPECT_EQ(back.translationTransform, gfx::AffineTransform::translation(14, 14));
}

TEST_F(ShadowPanelTest, ALayerMovedMeanwhileStaysOnConfirmAndGoesBackOnCancel) {
    // Cancel runs first and leaves the layer where it was, so the confirm round begins from the
    // same position. The view is looked up anew before and after closing.
    for (bool confirmed : {false, true}) {
        SCOPED_TRACE(confirmed ? "confirm" : "cancel");
        auto view = layerView(0);
        const auto before = view->trans();
        auto panel = openFor(view);
        ASSERT_TRUE(panel);
        const auto moved = before.translatedBy(25, -15);
        // Only the view is moved here. The checks below expect the view and its model to agree
        // after closing, whichever way it was closed.
        view->setTrans(moved);
        close(*panel, confirmed);
        view = layerView(0);
        EXPECT_EQ(view->trans(), confirmed ? moved : before);
        EXPECT_EQ(view->editRenderModel()->transform, confirmed ? moved : before);
    }
}

TEST_F(ShadowPanelTest, NeitherALayerNorItsShadowDrawsBeyondTheCanvas) {
    auto panel = openFor(stickerView);
    ASSERT_TRUE(panel);
    // Confirming without a change keeps the default shadow on the sticker, so there is a shadow to
    // be cut off at the edge.
    close(*panel, true);
    ASSERT_TRUE(model(stickerView).shadowColor);
    // The sticker's centre on the canvas's right edge: half of it and its shadow lie beyond.
    const gfx::Rect canvas = screen->centerView->convert(screen->centerView->bounds(), nullptr);
    // The sticker reaches 20 points to either side of the edge, so the probes 4 points inside and
    // 6 points outside would both hit it if nothing were clipped.
    stickerView->setTrans(gfx::AffineTransform::translation(canvas.width() / 2, 0));
    // No selection frame, which rightly reaches beyond.
    screen->editOperationView->setTargetView(nullptr, std::nullopt, false);
    settle();
    auto image = snapshot();
    ASSERT_TRUE(image);
    EXPECT_TRUE(pixelNear(*image, canvas.maxX() - 4, canvas.midY(), testkit::red, 12))
        << "the half on the canvas shows";
    // Beside the canvas only the screen's backdrop (a faint vertical gradient) shows, all the way down.
    const testkit::Pixel backdrop = pixelAt(*image, canvas.maxX() + 6, canvas.midY());
    // The reference pixel lies at the height of the sticker's centre. Comparing it with one near
    // the top shows that it is backdrop itself and not an unclipped part of the layer.
    EXPECT_TRUE(pixelNear(*image, canvas.maxX() + 6, canvas.minY() + 6, backdrop, 8)) << "no layer there";
    for (double y = canvas.minY() + 6; y < canvas.maxY() - 6; y += 4)
        EXPECT_TRUE(pixelNear(*image, canvas.maxX() + 6, y, backdrop, 8)) << y;
}

TEST_F(ShadowPanelTest, DragsOnTheCanvasMoveAndLeanTheShadowOfATurnedLayer) {
    photoView->setTrans(photoView->trans().rotatedBy(std::numbers::pi / 2));
    // The model gets the same transform as the view, so the two agree when the sheet opens.
    photoView->editRenderModel()->transform = photoView->trans();
    auto panel = openFor(photoView);
    ASSERT_TRUE(panel);
    const auto start = model(photoView).translationTransform;
    tapTab(*panel, 3);
    ASSERT_TRUE(panel->isMoving);
    // A pan of (20, 0) starting on the canvas, well above the sheet: (0, -20) in the layer's axes.
    drag(fromCenter(-50, -150), fromCenter(-30, -150), 5);
    runTurns(1);
    const auto offset = model(photoView).translationTransform;
    EXPECT_NEAR(offset.tx - start.tx, 0, 1e-6);
    EXPECT_NEAR(offset.ty - start.ty, -20, 1e-6);

    tapTab(*panel, 4);
    const auto bevel = model(photoView).bevelTransform;
    drag(fromCenter(-50, -150), fromCenter(-30, -150), 5);
    runTurns(1);
    EXPECT_NEAR(model(photoView).bevelTransform.tx - bevel.tx, 0, 1e-6);
    // The same pan of 20 points leans the shadow by 10, half the distance by which it moved it.
    EXPECT_NEAR(model(photoView).bevelTransform.ty - bevel.ty, -10, 1e-6);
    // Leaning must leave the offset from the move tab untouched.
    EXPECT_EQ(model(photoView).translationTransform, offset);
    close(*panel, false);
}

} // namespace
} // namespace editor::fixtures
