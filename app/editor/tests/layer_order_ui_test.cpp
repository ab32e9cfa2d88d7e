/*
 * Drives a whole editor screen with taps and drags to check the layer order list, whose rows stand
 * for the layers on the canvas. Canvas and document run from the bottom layer to the top while the
 * list runs from the top to the bottom, so the tests compare the list with a reversed copy of the
 * ids. A test sets stored flags first, then opens the screen, fills it with layers and lets it
 * settle after a gesture before reading results. The flags decide whether the first tap on the
 * folded list opens a help page or the list itself.
 */
#include "support/EditorScreenFixture.h"

#include <editor/CutoutImageRenderView.h>
#include <editor/EditSortView.h>

#include <help/BreatheAnimationView.h>

#include <ui/Button.h>
#include <ui/TableView.h>

#include <string>
#include <vector>

namespace editor {
namespace {

using fixtures::EditorScreenTest;

class LayerOrderTest : public EditorScreenTest {
protected:
    LayerOrderTest() {
        // The standard defaults are shared by the whole process, so a flag left by one test would
        // change the next. With both removed the guide can appear and the first tap on the list
        // leads to the help page.
        auto& defaults = core::UserDefaults::standard();
        defaults.removeObject("hasShowLayerGuide");
        defaults.removeObject("hasShowSortHelp");
        // Counts the request instead of presenting a page, so the editor stays in front for the
        // taps that follow.
        EditorRoutes::shared().sortHelpPage = [this](const EditorRoutes::Presenter&) { ++helpPages; };
    }

    EditSortView& list() const { return *screen->layerOrder().sortView; }
    // Three small layers apart from each other, bottom first; the canvas corners stay empty.
    void threeLayers() {
        setLayers({sticker(60, gfx::AffineTransform::translation(-60, 0)), sticker(60),
                   sticker(60, gfx::AffineTransform::translation(60, 0))});
    }
    void deselect() {
        // The point (4, 4) lies in an empty corner, so the tap hits no layer and ends the
        // selection.
        tap(onCanvas({4, 4}));
        settle();
    }
    void tapPill() {
        tap(centerOf(*list().expandButton));
        settle();
    }
    // Ids in row order, so the top layer comes first.
    std::vector<std::string> listIds() const {
        std::vector<std::string> ids;
        for (const auto& model : list().dataSource)
            ids.push_back(model->id);
        return ids;
    }
    std::vector<std::string> reversed(std::vector<std::string> ids) const {
        // The parameter is a copy that lives until the result is built. Reverse iterators don't
        // convert to strings, so the braces pick the range constructor and not a list of two
        // strings.
        return {ids.rbegin(), ids.rend()};
    }
    // Every layer view covers the whole canvas.
    void expectPinned() const {
        for (const auto& view : screen->renderViews())
            EXPECT_EQ(view->frame(), screen->centerView->bounds());
    }
    std::size_t sortSteps() const {
        // Kept in a local so that begin and end belong to the same vector.
        const auto all = kinds();
        return std::size_t(std::count(all.begin(), all.end(), EditRecordType::sortItem));
    }

    int helpPages{0};
};

TEST_F(LayerOrderTest, TheListShowsWithTwoLayersWhileNothingIsSelected) {
    // With the help marked as shown, the first tap on the pill expands the list instead of opening
    // the help page.
    core::UserDefaults::standard().setBool("hasShowSortHelp", true);
    open();
    ASSERT_TRUE(screen->layerOrder().sortView);
    EXPECT_TRUE(list().isHidden());
    setLayers({sticker(60, gfx::AffineTransform::translation(-60, 0))});
    deselect();
    EXPECT_TRUE(list().isHidden());

    // A second layer comes selected: the list stays hidden until the selection goes.
    std::function<void(StickerImageModel, int)> picked;
    // The stub keeps the completion, so the test itself decides when the sticker is picked.
    EditorRoutes::shared().stickerPicker = [&](const EditorRoutes::Presenter&, int, auto done) {
        picked = std::move(done);
    };
    screen->newLayers().addSticker();
    ASSERT_TRUE(picked);
    picked(StickerImageModel{"", fixtures::solid(40, 40), std::nullopt}, 0);
    settle();
    ASSERT_TRUE(selected());
    EXPECT_TRUE(list().isHidden());
    deselect();
    ASSERT_FALSE(selected());
    EXPECT_FALSE(list().isHidden());
    EXPECT_FALSE(list().isExpand);
    // At the left, 20 points above the tool bar, rows top layer first.
    const auto bar = screen->editBarView->convert(screen->editBarView->bounds(), nullptr);
    // The bottom edge is 20 points above the bar in both states. With the bar at y = 700 the
    // folded list spans 648 to 680 and the open one, 156 high, 524 to 680.
    EXPECT_EQ(list().frame(), (gfx::Rect{20, bar.minY() - 20 - 32, 90, 32}));
    EXPECT_EQ(listIds(), reversed(documentIds()));

    // Opened, it grows upwards from the same bottom edge; a tap on a layer hides and folds it.
    tapPill();
    ASSERT_TRUE(list().isExpand);
    EXPECT_EQ(list().frame(), (gfx::Rect{20, bar.minY() - 20 - 156, 90, 156}));
    tap(fromCenter(0, 0));
    settle();
    ASSERT_TRUE(selected());
    EXPECT_TRUE(list().isHidden());
    EXPECT_FALSE(list().isExpand);
    deselect();
    EXPECT_FALSE(list().isHidden());
    EXPECT_EQ(list().frame().height(), 32);

    // Row 0 is the top layer.
    tapPill();
    const auto row0 = list().tableView->rectForRow(ui::IndexPath::forRow(0, 0));
    tap(list().tableView->convert(row0.center(), nullptr));
    settle();
    // With two layers, row r stands for layer 1 - r, so row 0 selects layer 1.
    EXPECT_EQ(selected(), layerView(1));
    EXPECT_TRUE(list().isHidden());

    // Back to one layer: hidden whatever the selection.
    screen->layerActions().deleteRenderView(layerView(1));
    settle();
    EXPECT_FALSE(selected());
    EXPECT_TRUE(list().isHidden());
}

TEST_F(LayerOrderTest, MovesUpAndDownChangeCanvasDocumentAndListTogether) {
    open();
    threeLayers();
    const auto ids = canvasIds();
    // Taken after the layers are in place, so only records added by the moves can change the
    // count.
    const auto steps = screen->history().records().size();

    // Nothing above the top or below the bottom: no step.
    screen->layerOrder().moveLayerUp(layerView(2));
    screen->layerOrder().moveLayerDown(layerView(0));
    EXPECT_EQ(canvasIds(), ids);
    EXPECT_EQ(screen->history().records().size(), steps);

    // One step up swaps a layer with its upper neighbour: [0, 1, 2] becomes [1, 0, 2].
    screen->layerOrder().moveLayerUp(layerView(0));
    settle();
    EXPECT_EQ(canvasIds(), (std::vector{ids[1], ids[0], ids[2]}));
    EXPECT_EQ(documentIds(), canvasIds());
    EXPECT_EQ(listIds(), reversed(canvasIds()));
    EXPECT_EQ(sortSteps(), 1u);
    // The view at index 2 is still the original top layer; moved down it trades places with layer
    // 0, which gives [1, 2, 0].
    screen->layerOrder().moveLayerDown(layerView(2));
    settle();
    EXPECT_EQ(canvasIds(), (std::vector{ids[1], ids[2], ids[0]}));
    EXPECT_EQ(documentIds(), canvasIds());
    EXPECT_EQ(sortSteps(), 2u);
    expectPinned();

    // Takes back the second move alone, so the order after the first one returns.
    screen->undo();
    settle();
    EXPECT_EQ(canvasIds(), (std::vector{ids[1], ids[0], ids[2]}));
    EXPECT_EQ(documentIds(), canvasIds());
}

TEST_F(LayerOrderTest, DraggingTheBottomRowToTheTopRaisesTheBottomLayerAndUndoPutsItBack) {
    core::UserDefaults::standard().setBool("hasShowSortHelp", true);
    open();
    threeLayers();
    const auto ids = canvasIds();
    const auto models = screen->editModel().renderData;
    const auto steps = screen->history().records().size();
    tapPill();
    ASSERT_TRUE(list().isExpand);

    // Grabs a row at x = 75, towards the right edge of the 90-point list, and not at its middle.
    const auto rowCenter = [&](int row) {
        const auto rect = list().tableView->rectForRow(ui::IndexPath::forRow(row, 0));
        return list().tableView->convert(gfx::Point{75, rect.center().y}, nullptr);
    };
    // Row 2 is the bottom layer. The rows [2, 1, 0] become [0, 2, 1], which read from the bottom
    // is [1, 2, 0] on the canvas.
    drag(rowCenter(2), rowCenter(0), 9);
    settle();
    EXPECT_EQ(canvasIds(), (std::vector{ids[1], ids[2], ids[0]}));
    EXPECT_EQ(screen->editModel().renderData.back(), models.front());
    EXPECT_EQ(documentIds(), canvasIds());
    EXPECT_EQ(listIds(), reversed(canvasIds()));
    // Passing two rows in one drag still makes a single record, so one undo is enough to restore
    // the order.
    ASSERT_EQ(screen->history().records().size(), steps + 1);
    EXPECT_EQ(kinds().back(), EditRecordType::sortItem);
    EXPECT_FALSE(screen->history().records().back().targetModelIDs.has_value());
    expectPinned();

    tap(centerOf(*screen->undoButton));
    settle();
    EXPECT_EQ(canvasIds(), ids);
    EXPECT_EQ(documentIds(), ids);
    EXPECT_EQ(listIds(), reversed(ids));
}

TEST_F(LayerOrderTest, TheGuideShowsUntilTheFirstExpandWhichOpensTheHelpPageOnce) {
    open();
    threeLayers();
    deselect();
    ASSERT_FALSE(list().isHidden());
    // Holds on to this guide so that its superview can still be checked once the controller's own
    // field is empty.
    const auto guide = screen->layerOrder().layerSortTapGuideView;
    ASSERT_TRUE(guide);
    EXPECT_EQ(guide->bounds().size, (gfx::Size{40, 40}));
    EXPECT_EQ(guide->center(), list().center());
    EXPECT_EQ(guide->superview(), screen->view().get());
    // A selection hides the list and with it the guide; it comes back with the list.
    tap(fromCenter(0, 0));
    settle();
    EXPECT_FALSE(screen->layerOrder().layerSortTapGuideView);
    deselect();
    ASSERT_TRUE(screen->layerOrder().layerSortTapGuideView);

    // Discards the events logged so far, so that the parameters read below come from the tap
    // alone.
    analytics.take();
    tapPill();
    EXPECT_EQ(analytics.takeParameter("Content"),
              (std::vector<std::pair<std::string, std::string>>{{"EditClick", "Layer"}}));
    EXPECT_EQ(helpPages, 1);
    EXPECT_FALSE(list().isExpand);
    EXPECT_FALSE(screen->layerOrder().layerSortTapGuideView);
    EXPECT_FALSE(guide->superview());
    // Gone for good; the second tap opens the list.
    tap(fromCenter(0, 0));
    settle();
    // The same select and deselect brought the guide back earlier; after the first tap on the pill
    // it no longer does.
    deselect();
    EXPECT_FALSE(screen->layerOrder().layerSortTapGuideView);
    tapPill();
    EXPECT_TRUE(list().isExpand);
    EXPECT_EQ(helpPages, 1);
}

TEST_F(LayerOrderTest, ATemplateDocumentShowsNoGuideUntilAReplaceHasCompleted) {
    open();
    // A template opens without the guide; its subject lies under a sticker.
    screen->layerOrder().canShowTapGuideView = false;
    auto subject = photoLayer(300, {}, true);
    subject->isInitFromTemplate = true;
    setLayers({subject, sticker(60, gfx::AffineTransform::translation(80, 80))});
    deselect();
    ASSERT_FALSE(list().isHidden());
    EXPECT_FALSE(screen->layerOrder().layerSortTapGuideView);

    EditorRoutes::PhotoPicked picked;
    EditorRoutes::shared().photoPicker = [&](const EditorRoutes::Presenter&,
                                             const EditorRoutes::PhotoPickerRequest&,
                                             auto callback) { picked = std::move(callback); };
    // This only asks for a photo. Until the callback runs the replace is pending, and the guide
    // has to stay away even when the list shows.
    screen->layerActions().replaceLayer(layerView(0));
    ASSERT_TRUE(picked);
    deselect();
    EXPECT_FALSE(screen->layerOrder().layerSortTapGuideView);
    picked(fixtures::solid(200, 200), fixtures::solid(200, 200), nullptr, false);
    settle();
    // The list shows only without a selection, and the guide shows only with the list, so the
    // selection is cleared before looking for it.
    deselect();
    ASSERT_FALSE(list().isHidden());
    EXPECT_TRUE(screen->layerOrder().layerSortTapGuideView);
}

} // namespace
} // namespace editor
