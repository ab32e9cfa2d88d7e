/*
 * Records editing steps on an open editor screen, then drives undo, redo and panel cancelling and
 * checks that the canvas's views, the document's renderData and the history still agree. A test
 * either changes views and models by hand and calls record(), or uses a layer action that records
 * its own step. Undo and redo go through taps on the top bar's buttons, each followed by settle()
 * so that results are read after the replay. Where a test compares view pointers, it tells a view
 * that was kept from one that was rebuilt under the same model id.
 */
#include "support/EditorScreenFixture.h"

#include <editor/AspectSettingsView.h>
#include <editor/EditImageRenderView.h>
#include <editor/EditOperationView.h>

#include <panels/EditBackgroundView.h>

#include <foundation/ColorUtilities.h>

#include <testkit/Pixels.h>

#include <core/FileManager.h>
#include <gfx/Image.h>
#include <gfx/UserInterfaceStyle.h>
#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ImageView.h>
#include <ui/Window.h>

#include <cstdlib>

namespace editor {
namespace {

using fixtures::EditorScreenTest;

// Adds the replay helpers to the editor screen fixture. None of them records a step, so a test
// that adds a layer must call record() itself before there is anything to undo.
class UndoReplayTest : public EditorScreenTest {
protected:
    // A layer put on the canvas and in the document, on top, at its own transform.
    std::shared_ptr<EditRenderView> addLayer(const std::shared_ptr<EditRenderModel>& model) {
        // The canvas and the document are two separate lists that must keep the same order. Both
        // get the model at the end here; with only one of them changed, canvasIds() and
        // documentIds() would differ before any replay.
        screen->canvas().makeRenderView(model, 0, true, false);
        screen->editModel().renderData.push_back(model);
        return screen->renderViews().back();
    }
    void pressUndo() {
        tap(*screen->undoButton);
        settle();
    }
    void pressRedo() {
        tap(*screen->redoButton);
        settle();
    }
    // Snapshots are written in the background, so a test that depends on them being on disk waits
    // here. A timeout fails the test, but the assertion returns only from this helper and the
    // caller's body goes on.
    void waitForWrites() {
        ASSERT_TRUE(runUntil([&] { return screen->history().pendingWrites() == 0; }, 20));
    }
};

// The colour of a button's icon on screen: of the pixels inside the button, the one that stands out most
// from the top bar beside it.
testkit::Pixel inkOf(const gfx::Image& frame, const ui::Button& button) {
    // Converting to a null view gives window coordinates, which is what the frame is sampled in.
    const gfx::Rect area = button.convert(button.bounds(), nullptr);
    // The reference colour is taken two points left of the button at half its height, so that spot
    // has to show the plain bar and not another control.
    const testkit::Pixel bar = testkit::pixelAt(frame, area.minX() - 2, area.midY());
    // Sum of the channel differences, alpha left out: (153, 153, 153) against a white bar gives 3
    // * 102 = 306.
    const auto distance = [&](testkit::Pixel p) {
        return std::abs(p.r - bar.r) + std::abs(p.g - bar.g) + std::abs(p.b - bar.b);
    };
    // Starting from the bar's own colour means distance 0, so a button that draws nothing yields
    // the bar's colour and fails the comparison with either expected ink.
    testkit::Pixel ink = bar;
    // Samples lie a third of a point apart, so thin strokes are not stepped over. Blended edge
    // pixels lie closer to the bar's colour than the stroke's core and lose to it.
    for (double y = area.minY(); y < area.maxY(); y += 1.0 / 3)
        for (double x = area.minX(); x < area.maxX(); x += 1.0 / 3)
            if (const auto p = testkit::pixelAt(frame, x, y); distance(p) > distance(ink))
                ink = p;
    return ink;
}

TEST_F(UndoReplayTest, UndoAndRedoLookDisabledUntilTheyHaveAStepToTake) {
    // The style is set before open(), so each pass opens the editor anew in that appearance and
    // starts from a fresh history.
    for (const auto style : {gfx::UserInterfaceStyle::Light, gfx::UserInterfaceStyle::Dark}) {
        SCOPED_TRACE(style == gfx::UserInterfaceStyle::Dark ? "dark" : "light");
        window().setOverrideUserInterfaceStyle(style);
        open();
        // The disabled ink is the same grey in both styles, while the enabled ink follows the
        // style's text colour.
        const testkit::Pixel grey{153, 153, 153, 255};
        const auto c = foundation::ColorUtilities::text1().resolved(style).components();
        // Components run from 0 to 1; adding 0.5 before the cut to int rounds to the nearest step,
        // so 0.5 becomes 127.5 + 0.5 = 128.
        const testkit::Pixel text{int(c.red * 255 + 0.5), int(c.green * 255 + 0.5), int(c.blue * 255 + 0.5),
                                  255};
        struct Case {
            const char* what;
            bool undo, redo;
        };
        // A fresh editor has only its first step: neither button does anything.
        const auto check = [&](const Case& step) {
            SCOPED_TRACE(step.what);
            // The snapshot has to come after settling, or it could still show the buttons as they
            // were before the step.
            settle();
            const auto frame = snapshot();
            ASSERT_TRUE(frame);
            EXPECT_EQ(screen->undoButton->isEnabled(), step.undo);
            EXPECT_EQ(screen->redoButton->isEnabled(), step.redo);
            // The enabled flag alone would not prove the look, so the drawn ink is compared too,
            // with a tolerance of 12 for smoothing.
            EXPECT_TRUE(testkit::near(inkOf(*frame, *screen->undoButton), step.undo ? text : grey, 12))
                << inkOf(*frame, *screen->undoButton);
            EXPECT_TRUE(testkit::near(inkOf(*frame, *screen->redoButton), step.redo ? text : grey, 12))
                << inkOf(*frame, *screen->redoButton);
        };
        check({"fresh", false, false});
        const auto added = addLayer(sticker(200, gfx::AffineTransform::translation(30, 0)));
        screen->record(EditRecordType::addItem, std::vector<std::string>{added->editRenderModel()->id});
        check({"after a step", true, false});
        pressUndo();
        check({"after undo", false, true});
    }
}

// The history becomes init (0), addItem (1), changeFrame (2); the test walks from 2 down to 0 and
// up again, checking the buttons at the ends.
TEST_F(UndoReplayTest, TheButtonsWalkFramesAndAnAddedLayerBackAndForth) {
    open();
    const auto photo = layerView(0);
    const auto photoTrans = photo->trans();
    const gfx::AffineTransform placed =
        gfx::AffineTransform::scale(0.3, 0.3).concatenating(gfx::AffineTransform::translation(20, 10));
    const auto added = addLayer(sticker(300, placed));
    const auto id = added->editRenderModel()->id;
    screen->record(EditRecordType::addItem, std::vector<std::string>{id});
    const gfx::AffineTransform moved = placed.concatenating(gfx::AffineTransform::translation(-50, 40));
    // Setting the transform on the view makes no step; ending the gesture through the layer
    // actions is what records changeFrame.
    added->setTrans(moved);
    screen->layerActions().didEndTransform(added.get());
    ASSERT_EQ(kinds(),
              (std::vector{EditRecordType::init, EditRecordType::addItem, EditRecordType::changeFrame}));
    EXPECT_TRUE(screen->undoButton->isEnabled());
    EXPECT_FALSE(screen->redoButton->isEnabled());

    // Back to the frames of the added layer.
    pressUndo();
    EXPECT_EQ(screen->history().currentIndex(), 1u);
    // Both the view and the document's model must return to the placed transform, and the photo,
    // which this step did not touch, must stay put.
    EXPECT_EQ(added->trans(), placed);
    EXPECT_EQ(screen->editModel().renderData.at(1)->transform, placed);
    EXPECT_EQ(photo->trans(), photoTrans);

    // Back to the first step: the added layer goes.
    pressUndo();
    EXPECT_EQ(screen->history().currentIndex(), 0u);
    EXPECT_EQ(screen->renderViews().size(), 1u);
    // Pointer equality: removing the added layer must leave the photo's own view in place, not
    // build it again.
    EXPECT_EQ(layerView(0), photo);
    EXPECT_EQ(documentIds(), std::vector<std::string>{photo->editRenderModel()->id});
    EXPECT_FALSE(screen->undoButton->isEnabled());
    EXPECT_TRUE(screen->redoButton->isEnabled());

    // Forward: the layer comes back at its index with its stored transform, not fitted.
    pressRedo();
    ASSERT_EQ(screen->renderViews().size(), 2u);
    EXPECT_EQ(canvasIds(), (std::vector<std::string>{photo->editRenderModel()->id, id}));
    EXPECT_EQ(documentIds(), canvasIds());
    EXPECT_EQ(layerView(1)->trans(), placed);
    // The document must hold the very model object the new view uses; with two equal copies, later
    // edits to the view would not reach the document.
    EXPECT_EQ(screen->editModel().renderData[1], layerView(1)->editRenderModel());
    // Redo builds a new view for the same id. The test still holds the old one, so its address
    // cannot be reused and the comparison is meaningful.
    EXPECT_NE(layerView(1), added);
    pressRedo();
    EXPECT_EQ(layerView(1)->trans(), moved);
    EXPECT_FALSE(screen->redoButton->isEnabled());
}

TEST_F(UndoReplayTest, UndoingARemovalPutsTheLayerBackAtItsIndex) {
    open();
    setLayers({photoLayer(300), sticker(150, gfx::AffineTransform::translation(-60, 0)),
               sticker(150, gfx::AffineTransform::translation(60, 0))});
    const auto before = canvasIds();
    const auto middle = layerView(1);
    // The deletion records its own step, which is why no record() call follows before the undo.
    screen->layerActions().deleteRenderView(middle);
    EXPECT_EQ(screen->renderViews().size(), 2u);
    pressUndo();
    EXPECT_EQ(canvasIds(), before);
    EXPECT_EQ(documentIds(), before);
    EXPECT_EQ(layerView(1)->trans(), gfx::AffineTransform::translation(-60, 0));
}

TEST_F(UndoReplayTest, AnAddedLayerWithoutIdsRebuildsTheWholeCanvas) {
    open();
    const auto photo = layerView(0);
    addLayer(sticker(150, gfx::AffineTransform::translation(30, 30)));
    // Without ids the step does not say which layer was added, so replay cannot remove just that
    // one. The photo therefore gets a new view with its old id, unlike in a step recorded with
    // ids.
    screen->record(EditRecordType::addItem);
    pressUndo();
    ASSERT_EQ(screen->renderViews().size(), 1u);
    EXPECT_NE(layerView(0), photo);
    EXPECT_EQ(canvasIds(), std::vector<std::string>{photo->editRenderModel()->id});
    pressRedo();
    ASSERT_EQ(screen->renderViews().size(), 2u);
    EXPECT_EQ(layerView(1)->trans(), gfx::AffineTransform::translation(30, 30));
    EXPECT_EQ(documentIds(), canvasIds());
}

TEST_F(UndoReplayTest, AnOutlineStepRestoresEveryLayerAndAMirrorStepOnlyTheMirroredOne) {
    open();
    setLayers({sticker(150, gfx::AffineTransform::translation(-60, 0)),
               sticker(150, gfx::AffineTransform::translation(60, 0))});
    auto first = std::dynamic_pointer_cast<EditImageRenderView>(layerView(0));
    auto second = std::dynamic_pointer_cast<EditImageRenderView>(layerView(1));
    // Two outline changes share the one border step recorded below, so a single undo has to reset
    // both layers.
    first->setBorderWidth(nullptr, 2);
    second->setBorderWidth(nullptr, 3);
    screen->record(EditRecordType::border);
    screen->layerActions().flipSelectedLayer(first);
    // Changed without a step of its own.
    second->setOpacity(nullptr, 0.5);
    waitForWrites();

    pressUndo();
    EXPECT_FALSE(first->editRenderModel()->isFlip);
    EXPECT_EQ(first->editRenderModel()->borderWidth, 2);
    // The unrecorded opacity survives because undoing the mirror step touches only the flipped
    // layer.
    EXPECT_EQ(second->editRenderModel()->opacity, 0.5);
    EXPECT_EQ(documentIds(), canvasIds());

    pressUndo();
    EXPECT_EQ(first->editRenderModel()->borderWidth, 0);
    EXPECT_EQ(second->editRenderModel()->borderWidth, 0);
    // The opacity goes back to 1 although no step mentions it: an outline step puts back the whole
    // stored state of each layer, not just its border.
    EXPECT_EQ(second->editRenderModel()->opacity, 1);
    EXPECT_EQ(screen->editModel().renderData[1], second->editRenderModel());
}

TEST_F(UndoReplayTest, UndoingABackgroundStepRestoresTheAspectAndReadsTheBackgroundFile) {
    open();
    // Applies a background the way the screen holds it, in the model, the canvas aspect and the
    // background view, and only then records, so that the step captures the finished state.
    const auto choose = [&](const std::string& id, testkit::Pixel colour, double aspect) {
        EditBackgroundSetting background;
        background.id = id;
        background.image = fixtures::solid(60, 40, colour);
        screen->editModel().background = background;
        screen->editModel().resize.aspectSetting = foundation::CanvasSetting{
            aspect, std::nullopt, std::nullopt, nullptr, foundation::CanvasSettingType::value, std::nullopt};
        screen->canvas().updateCanvasAspect(true, aspect);
        screen->backgroundView->setBackground(background.image, std::nullopt, std::nullopt);
        screen->record(EditRecordType::changeBackground);
    };
    // These become records 1 and 2 after the initial step, with aspects 2 and 0.5, so the first
    // undo must change the shape from tall to wide.
    choose("bg-one", testkit::blue, 2);
    choose("bg-two", testkit::green, 0.5);
    waitForWrites();
    // Either format will do, as the test does not fix which one the writer picks.
    ASSERT_TRUE(core::FileManager::fileExists(EditBackgroundSetting::jpegPath("bg-one").string()) ||
                core::FileManager::fileExists(EditBackgroundSetting::pngPath("bg-one").string()));
    // The snapshot's picture now lives only in its file.
    ASSERT_FALSE(screen->history().records()[1].model.background.image);

    pressUndo();
    EXPECT_NEAR(screen->centerViewAspect->multiplier(), 2, 1e-9);
    // The constraint's multiplier is only the request; the laid-out size shows that it was
    // applied.
    const auto size = screen->centerView->bounds().size;
    EXPECT_NEAR(size.width / size.height, 2, 1e-6);
    EXPECT_EQ(screen->editModel().background.id, "bg-one");
    const auto image = screen->editModel().background.image;
    ASSERT_TRUE(image);
    // Samples the centre of the 60 by 40 picture, and only for nearness, because a JPEG file need
    // not return the exact colour.
    EXPECT_TRUE(pixelNear(*image, 30, 20, testkit::blue));
    EXPECT_EQ(screen->backgroundView->imageView()->image(), image);

    pressUndo();
    EXPECT_NEAR(screen->centerViewAspect->multiplier(), 1, 1e-9);
    EXPECT_FALSE(screen->editModel().background.id);
}

TEST_F(UndoReplayTest, UndoingAnOrderStepKeepsAnUnrecordedLayerBelow) {
    open();
    setLayers({sticker(150, gfx::AffineTransform::translation(-60, 0)), sticker(150),
               sticker(150, gfx::AffineTransform::translation(60, 0))});
    const auto first = canvasIds();
    // The bottom layer to the top.
    screen->centerView->bringSubviewToFront(*layerView(0));
    auto& layers = screen->editModel().renderData;
    // Moves the first model to the end, matching the view brought to front: a, b, c becomes b, c,
    // a in both lists.
    std::rotate(layers.begin(), layers.begin() + 1, layers.end());
    screen->record(EditRecordType::sortItem);
    ASSERT_EQ(kinds().back(), EditRecordType::sortItem);
    // A layer added while a panel was open has no step.
    screen->enterPanelMode();
    settle();
    // The record() call below is ignored in panel mode, as the check after leaving it confirms, so
    // the history knows nothing of this layer.
    const auto extra = addLayer(sticker(90));
    screen->record(EditRecordType::addItem, std::vector<std::string>{extra->editRenderModel()->id});
    screen->exitPanelMode();
    settle();
    ASSERT_EQ(kinds().back(), EditRecordType::sortItem);

    pressUndo();
    // Before the undo the order is b, c, a, extra. The recorded layers return to a, b, c, and the
    // one the step does not know goes beneath them.
    const std::vector<std::string> want{extra->editRenderModel()->id, first[0], first[1], first[2]};
    EXPECT_EQ(canvasIds(), want);
    EXPECT_EQ(documentIds(), want);
}

TEST_F(UndoReplayTest, CancellingAPanelPutsTheCurrentStepsLayersBack) {
    open();
    setLayers({sticker(150, gfx::AffineTransform::translation(-60, 0)),
               sticker(150, gfx::AffineTransform::translation(60, 0))});
    auto first = std::dynamic_pointer_cast<EditImageRenderView>(layerView(0));
    auto second = std::dynamic_pointer_cast<EditImageRenderView>(layerView(1));
    const auto records = screen->history().records().size();
    const auto ids = canvasIds();

    // A shadow panel: both layers change, a layer is added and selected, nothing is recorded.
    screen->enterPanelMode();
    settle();
    first->setShadowColor(nullptr, gfx::Color::black());
    first->setShadowDegree(nullptr, 0.8);
    second->setTrans(gfx::AffineTransform::translation(10, 90));
    const auto extra = addLayer(sticker(90));
    screen->editOperationView->setTargetView(extra, screen->layerActions().makeOperationButtons(extra),
                                             false);
    screen->record(EditRecordType::addItem, std::vector<std::string>{extra->editRenderModel()->id});

    // Restores from the step the history stands on without moving its index, so unrecorded changes
    // of the panel are dropped.
    screen->canvas().restoreCurrentRecord();
    settle();
    EXPECT_EQ(canvasIds(), ids);
    EXPECT_EQ(documentIds(), ids);
    EXPECT_FALSE(first->editRenderModel()->shadowColor);
    EXPECT_EQ(second->trans(), gfx::AffineTransform::translation(60, 0));
    // The extra layer was selected when it was dropped, so it must leave both the canvas and the
    // operation view, or the selection would point at a removed layer.
    EXPECT_EQ(extra->superview(), nullptr);
    EXPECT_EQ(selected(), nullptr);
    EXPECT_EQ(screen->history().records().size(), records);
    screen->exitPanelMode();
    settle();
}

TEST_F(UndoReplayTest, CancellingTheAspectPanelPutsTheLayersBackAsTheyWere) {
    open();
    const auto photo = layerView(0);
    const auto placed =
        gfx::AffineTransform::scale(0.5, 0.5).concatenating(gfx::AffineTransform::translation(30, -20));
    photo->setTrans(placed);
    // Records the placed transform, which makes it the state that cancelling has to return to.
    screen->layerActions().didEndTransform(photo.get());
    const auto records = screen->history().records().size();

    screen->aspectPanel().showCanvasSettings();
    settle();
    std::shared_ptr<AspectSettingsView> panel;
    for (const auto& view : screen->view()->subviews())
        if (auto found = std::dynamic_pointer_cast<AspectSettingsView>(view))
            panel = found;
    ASSERT_TRUE(panel);
    // Calls the panel's own callback as a choice of aspect 2 would.
    ASSERT_TRUE(panel->aspectChanged(foundation::CanvasSetting{
        2, std::nullopt, std::nullopt, nullptr, foundation::CanvasSettingType::value, std::nullopt}));
    settle();
    // Makes sure the new aspect really refitted the photo; otherwise the checks after cancelling
    // would pass without anything being restored.
    ASSERT_NE(photo->trans(), placed);
    panel->cancel();
    settle();
    EXPECT_NEAR(screen->centerViewAspect->multiplier(), 1, 1e-9);
    ASSERT_EQ(screen->renderViews().size(), 1u);
    EXPECT_EQ(layerView(0)->trans(), placed);
    EXPECT_EQ(screen->editModel().renderData[0]->transform, placed);
    EXPECT_EQ(screen->history().records().size(), records);
}

} // namespace
} // namespace editor
