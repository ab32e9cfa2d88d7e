/*
 * Drives the editor's two tool bars, the main one and the one that covers it while a layer is
 * selected, and checks which tools they offer, log and disable. The tests open the screen, place
 * layers and select one through the operation view, which brings up the layer bar; its tiles are
 * then looked up by language key and tapped. Selecting or moving a layer can change the tools, so
 * the tiles are looked up afresh after such steps. First-use flags in the standard defaults steer
 * badges and the opening scroll, and tests about those clear them before opening the screen.
 */
#include "support/EditorScreenFixture.h"

#include <editor/AspectSettingsView.h>
#include <editor/CutoutImageRenderView.h>
#include <editor/TextRenderModel.h>
#include <editor/TextRenderView.h>

#include <panels/BackgroundSettingsView.h>
#include <panels/DynamicEditBarView.h>
#include <panels/EditBarItemView.h>
#include <panels/EditBarView.h>

#include <foundation/LanguageUtil.h>

#include <ui/Button.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/LayerState.h>
#include <ui/ScrollView.h>

#include <algorithm>

#include <string>
#include <vector>

namespace editor {
namespace {

using fixtures::EditorScreenTest;

class ToolBarsTest : public EditorScreenTest {
protected:
    // Marks the first-use hints as already seen, so that the opening scroll and the badges stay
    // out of tests that are not about them. A test that is about them removes the key again before
    // open().
    ToolBarsTest() {
        auto& defaults = core::UserDefaults::standard();
        for (const char* key : {"KHasShowEditBar", "KHasUseFilter", "KHasUseAdjust"})
            defaults.setBool(key, true);
    }

    // Null while no layer bar is up. The tests use that to see whether one is showing.
    std::shared_ptr<panels::DynamicEditBarView> layerBar() const {
        return screen->toolBars().weakBarView.lock();
    }
    // The titles of the layer bar, as their keys.
    std::vector<std::string> layerTools() const {
        static const char* keys[] = {
            "text_replace", "move_up", "move_down", "outline",        "shadow",           "opacity", "edit",
            "text_cutout",  "filter",  "adjust",    "text_duplicate", "flip_obj_horizon", "delete"};
        std::vector<std::string> out;
        // No bar gives an empty list, so tests assert that the list is not empty before they call
        // front() on it.
        const auto bar = layerBar();
        if (!bar || !bar->editItems)
            return out;
        for (const auto& item : *bar->editItems) {
            // A title that matches none of the keys comes back with a "?" in front, so an
            // unexpected tool shows up by name in the failed comparison and is not dropped.
            std::string found = "?" + item.title;
            for (const char* key : keys)
                if (foundation::LanguageUtil::stringWithKey(key) == item.title)
                    found = key;
            out.push_back(found);
        }
        return out;
    }
    // Relies on layerTools() having the same order as the bar's tiles. For a missing key the
    // expectation fails and at() then throws, so no wrong tile is returned. A bar must be up, and
    // the reference is good only as long as that bar's tiles are.
    panels::EditBarItemView& tile(const std::string& key) const {
        const auto tools = layerTools();
        const auto at = std::find(tools.begin(), tools.end(), key);
        EXPECT_NE(at, tools.end()) << key;
        return *layerBar()->editBarItems.at(std::size_t(at - tools.begin()));
    }
    // Taps a tool of the layer bar, scrolling the row to it first.
    void press(panels::EditBarItemView& tool) {
        const auto bar = screen->toolBars().weakBarView.lock();
        ASSERT_TRUE(bar);
        auto& row = *bar->scrollView;
        // The furthest the row can scroll, or 0 when everything fits; without the max a short row
        // would give clamp an upper bound below its lower one. With content 700 wide in a row of
        // 375 this is 325: a tool at 500 wants 484 and gets 325, and one at 10 wants -6 and gets
        // 0.
        const double most = std::max(0.0, row.contentSize().width - row.bounds().width());
        row.setContentOffset({std::clamp(tool.frame().minX() - 16, 0.0, most), 0});
        // Lets the scrolled row take effect before the tap works out where the tool is.
        runTurns(1);
        tap(tool);
        settle();
    }
    // Selects through the operation view, with the same buttons the editor makes for the layer,
    // and waits for the bar to finish sliding in. Tests that look at the slide itself make this
    // call directly, without the wait.
    void select(std::size_t index) {
        screen->editOperationView->setTargetView(
            layerView(index), screen->layerActions().makeOperationButtons(layerView(index)), false);
        settle();
    }
    void deselect() {
        screen->editOperationView->setTargetView(nullptr, std::nullopt, true);
        settle();
    }
    static std::shared_ptr<TextRenderModel> textLayer() {
        auto model = std::make_shared<TextRenderModel>();
        text::TextModel text;
        text.title = "Hi";
        // The render data has to be there first, since the image is drawn from it.
        model->renderData.emplace(text);
        model->renderImage();
        return model;
    }
    // Counts by the type of the view, so text layers do not add to the number.
    std::size_t photoViews() const {
        const auto views = screen->renderViews();
        return std::size_t(std::count_if(views.begin(), views.end(), [](const auto& view) {
            return bool(std::dynamic_pointer_cast<CutoutImageRenderView>(view));
        }));
    }
};

TEST_F(ToolBarsTest, TheMainBarsToolsLogAndAct) {
    open();
    const auto& tiles = screen->editBarView->editBarItems;
    ASSERT_EQ(tiles.size(), 5u);
    const std::vector<std::string> titles{"text_resize", "background", "text", "sticker_text", "add"};
    for (std::size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i]->item()->title, foundation::LanguageUtil::stringWithKey(titles[i]));
        EXPECT_EQ(tiles[i]->imageHeight, 44);
    }
    // Each logs its content; the background tool opens its sheet (closed again here), the photo tool asks
    // its (empty) route, the text and sticker tools their screens (recorded here, so that nothing covers the
    // bar).
    int stickerPickers = 0;
    // Replaces the route with a counter, so the tap ends here and no picker is presented. The
    // counter is captured by reference and has to outlive the taps.
    EditorRoutes::shared().stickerPicker = [&](const EditorRoutes::Presenter&, int, auto) {
        ++stickerPickers;
    };
    int textScreens = 0;
    EditorRoutes::shared().textScreen = [&](const EditorRoutes::Presenter&, std::optional<text::TextModel>,
                                            double, auto) { ++textScreens; };
    // Throws away what opening the screen logged, so that the comparison below sees just the taps.
    analytics.take();
    tap(*tiles[1]);
    settle();
    const auto sheet = screen->backgroundSheet().backgroundSettingsView.lock();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->superview(), screen->view().get());
    // Calls the handler with a throwaway button, which is enough to close the sheet and free the
    // bar for the next taps.
    sheet->handleCancelButtonClick(*ui::make<ui::Button>());
    settle();
    EXPECT_FALSE(sheet->superview());
    for (std::size_t i = 2; i < tiles.size(); ++i) {
        tap(*tiles[i]);
        settle();
    }
    // Compares the whole list, so a tool that logged twice, or out of order, fails too.
    EXPECT_EQ(analytics.takeParameter("Content"),
              (std::vector<std::pair<std::string, std::string>>{{"EditClick", "Background"},
                                                                {"EditClick", "Text"},
                                                                {"EditClick", "Sticker"},
                                                                {"EditClick", "Add"}}));
    EXPECT_EQ(stickerPickers, 1);
    EXPECT_EQ(textScreens, 1);
    // Left until last because its panel is not closed again in this test.
    tap(*tiles[0]);
    settle();
    EXPECT_EQ(analytics.takeParameter("Content"),
              (std::vector<std::pair<std::string, std::string>>{{"EditClick", "Resize"}}));
    // The panel is looked for by type among the direct subviews of the screen's view.
    bool panel = false;
    for (const auto& view : screen->view()->subviews())
        panel = panel || bool(std::dynamic_pointer_cast<AspectSettingsView>(view));
    EXPECT_TRUE(panel);
}

TEST_F(ToolBarsTest, TheAddToolIsDisabledAtSixPhotos) {
    open();
    std::vector<std::shared_ptr<EditRenderModel>> layers;
    for (int i = 0; i < 6; ++i)
        layers.push_back(photoLayer(60 + i));
    setLayers(layers);
    // The layers were put in place directly, not through the add tool, so the bar has to be told
    // to count them.
    screen->toolBars().updateAddPhotoItem();
    const auto& add = *screen->editBarView->editBarItems.back();
    EXPECT_FALSE(add.isUserInteractionEnabled());
    EXPECT_EQ(add.imageView->image(), add.item()->disableImage);
    EXPECT_EQ(add.titleLabel->textColor(), *add.item()->disableColor);
    // Goes from six photos to five. No update is called by hand this time, so the deletion itself
    // has to bring the tool back.
    screen->layerActions().deleteRenderView(layerView(2));
    settle();
    EXPECT_TRUE(add.isUserInteractionEnabled());
    EXPECT_EQ(add.imageView->image(), add.item()->image);
}

// The table puts three kinds at three places. The bottom layer has no "move_down" and the top one
// no "move_up"; the sticker lacks the cutout tool, and the text layer has a short list with "edit"
// in it. The photo at the bottom has no "delete".
TEST_F(ToolBarsTest, TheLayerBarListsToolsByKindAndPlace) {
    open();
    auto replaceable = photoLayer(80, {}, true);
    setLayers({photoLayer(80), sticker(60), textLayer()});
    struct Case {
        std::size_t layer;
        std::vector<std::string> tools;
    };
    const std::vector<Case> cases{
        {0,
         {"move_up", "outline", "shadow", "opacity", "text_cutout", "filter", "adjust", "text_duplicate",
          "flip_obj_horizon"}},
        {1,
         {"move_up", "move_down", "outline", "shadow", "opacity", "filter", "adjust", "text_duplicate",
          "flip_obj_horizon", "delete"}},
        {2, {"move_down", "edit", "text_duplicate", "delete"}},
    };
    // The index is printed on failure, since the same comparison serves all three cases.
    for (const auto& c : cases) {
        select(c.layer);
        EXPECT_EQ(layerTools(), c.tools) << c.layer;
    }

    // A lone replaceable photo: replace first, no moves, no delete.
    setLayers({replaceable});
    select(0);
    EXPECT_EQ(layerTools(),
              (std::vector<std::string>{"text_replace", "outline", "shadow", "opacity", "text_cutout",
                                        "filter", "adjust", "text_duplicate", "flip_obj_horizon"}));
}

TEST_F(ToolBarsTest, AFifthCopyOfAPhotoCannotBeCopiedAgainUntilOneGoes) {
    open();
    analytics.take();
    // One photo to begin with and four copies make five. The canvas holds nothing but photos here,
    // so the count minus one is the index of the top layer.
    for (int copies = 0; copies < 4; ++copies) {
        select(photoViews() - 1);
        press(tile("text_duplicate"));
    }
    ASSERT_EQ(photoViews(), 5u);
    // Tries all five, since the limit belongs to the canvas and not just to the copy made last.
    for (std::size_t i = 0; i < 5; ++i) {
        select(i);
        auto& copy = tile("text_duplicate");
        EXPECT_EQ(copy.titleLabel->textColor(), gfx::Color::grey(0.6));
        // Selecting may log something itself, so the record is emptied right before the press that
        // must log nothing.
        analytics.take();
        press(copy);
        EXPECT_EQ(photoViews(), 5u);
        EXPECT_TRUE(analytics.take().empty());
    }
    // The loop ended with the top photo selected, so its bar is the one that is up, and it has a
    // "delete". The bottom photo's would not.
    press(tile("delete"));
    ASSERT_EQ(photoViews(), 4u);
    // Four photos are left, so copying works again, even from the bottom one, and brings the count
    // back to five.
    select(0);
    press(tile("text_duplicate"));
    EXPECT_EQ(photoViews(), 5u);
}

TEST_F(ToolBarsTest, TheFilterBadgeGoesForGoodOnceUsedWhileTheAdjustBadgeStays) {
    auto& defaults = core::UserDefaults::standard();
    // The fixture's constructor has just set these flags. They are removed before open(), so the
    // screen starts out as for a first use.
    defaults.removeObject("KHasUseFilter");
    defaults.removeObject("KHasUseAdjust");
    open();
    setLayers({photoLayer(80), sticker(60)});
    select(0);
    EXPECT_FALSE(tile("filter").newIconImageView->isHidden());
    EXPECT_FALSE(tile("adjust").newIconImageView->isHidden());
    analytics.take();
    press(tile("filter"));
    EXPECT_EQ(analytics.takeParameter("Content"),
              (std::vector<std::pair<std::string, std::string>>{{"SelectPhotoClick", "Filter"}}));
    EXPECT_TRUE(tile("filter").newIconImageView->isHidden());
    // The use is also written to the defaults, so it can hold for bars built later and not just
    // for this tile.
    EXPECT_TRUE(defaults.boolForKey("KHasUseFilter").value_or(false));
    // Another layer gets its own bar, which has to take the filter's state from the stored flag.
    // The adjust tool has not been used, so its badge is still there.
    select(1);
    EXPECT_TRUE(tile("filter").newIconImageView->isHidden());
    EXPECT_FALSE(tile("adjust").newIconImageView->isHidden());
}

TEST_F(ToolBarsTest, TheLayerBarSlidesInOverTheMainBarAndAwayAgain) {
    open();
    setLayers({photoLayer(80), sticker(60)});
    // Emptied before the deselection below, which must not add a "Discard" when there was no bar
    // to close.
    analytics.take();
    // Clearing a selection that had no bar logs nothing.
    deselect();
    EXPECT_TRUE(analytics.take().empty());

    // Done without select(), whose settle would run the slide to its end and leave nothing to look
    // at midway.
    screen->editOperationView->setTargetView(
        layerView(1), screen->layerActions().makeOperationButtons(layerView(1)), false);
    runTurns(1);
    const auto bar = layerBar();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->superview(), screen->bottomView.get());
    advance(0.125);
    // Reads the presentation layer, which holds the position being animated; the view's own frame
    // may already be the final one. The bar travels between 64 and 0, so a value between 1 and 63
    // means it is really under way.
    const double midway = bar->layer()->presentation().frame().minY();
    EXPECT_GT(midway, 1);
    EXPECT_LT(midway, 63);
    settle();
    EXPECT_EQ(bar->frame(), (gfx::Rect{0, 0, screen->bottomView->bounds().width(), 64}));
    // The main bar stays where it is and fades out under the layer bar.
    EXPECT_EQ(screen->editBarView->alpha(), 0);

    screen->editOperationView->setTargetView(nullptr, std::nullopt, true);
    runTurns(1);
    EXPECT_EQ(analytics.takeParameter("Content"),
              (std::vector<std::pair<std::string, std::string>>{{"SelectPhotoClick", "Discard"}}));
    advance(0.125);
    // The bar has to stay in place while it slides out and be removed at the end, or the animation
    // would not be seen.
    EXPECT_TRUE(bar->superview());
    settle();
    EXPECT_FALSE(bar->superview());
    // The local `bar` still owns the view, so the weak pointer cannot have expired. It is empty
    // because the tool bars let go of it.
    EXPECT_FALSE(layerBar());
    EXPECT_EQ(screen->editBarView->alpha(), 1);
    EXPECT_FALSE(screen->editBarView->isHidden());
}

TEST_F(ToolBarsTest, TheFirstLayerBarEverShownScrollsBackOnce) {
    // Removed before open() to bring back the state of a user who has not yet seen a layer bar.
    core::UserDefaults::standard().removeObject("KHasShowEditBar");
    open();
    screen->editOperationView->setTargetView(
        layerView(0), screen->layerActions().makeOperationButtons(layerView(0)), false);
    runTurns(2);
    const auto first = layerBar();
    ASSERT_TRUE(first);
    // The row begins scrolled towards its end, which shows that there are more tools, and then
    // returns to 0.
    EXPECT_GT(first->scrollView->contentOffset().x, 0);
    settle();
    settle();
    EXPECT_EQ(first->scrollView->contentOffset().x, 0);
    EXPECT_FALSE(first->showLast);
    // Stored once the bar has been shown, which is what makes the second bar below start at 0.
    EXPECT_TRUE(core::UserDefaults::standard().boolForKey("KHasShowEditBar").value_or(false));

    deselect();
    screen->editOperationView->setTargetView(
        layerView(0), screen->layerActions().makeOperationButtons(layerView(0)), false);
    runTurns(2);
    ASSERT_TRUE(layerBar());
    // A fresh bar is built for the new selection. `first` is still held, so its address cannot
    // have been reused and the comparison means what it says.
    EXPECT_NE(layerBar(), first);
    // Checked after the same two turns at which the first bar was still scrolled.
    EXPECT_EQ(layerBar()->scrollView->contentOffset().x, 0);
}

TEST_F(ToolBarsTest, MovingALayerRefreshesTheMoveTools) {
    open();
    setLayers({sticker(60), sticker(60, gfx::AffineTransform::translation(50, 0))});
    select(0);
    // With two layers the bottom one can only go up, and no replace tool stands ahead of it, so
    // the move tool comes first.
    EXPECT_EQ(layerTools().front(), "move_up");
    analytics.take();
    press(tile("move_up"));
    EXPECT_EQ(analytics.takeParameter("Content"),
              (std::vector<std::pair<std::string, std::string>>{{"SelectPhotoClick", "Move Up"}}));
    // The layer is now on top and still selected, so the list has to change although no new
    // selection was made.
    const auto tools = layerTools();
    ASSERT_FALSE(tools.empty());
    EXPECT_EQ(tools.front(), "move_down");
    EXPECT_EQ(std::count(tools.begin(), tools.end(), "move_up"), 0);
}

TEST_F(ToolBarsTest, UndoAndRedoOfAMoveRefreshTheMoveTools) {
    open();
    setLayers({sticker(60), sticker(60, gfx::AffineTransform::translation(50, 0))});
    select(0);
    press(tile("move_up"));
    ASSERT_EQ(layerTools().front(), "move_down");

    // The selected layer goes back to the bottom and up again: the bar follows each time.
    tap(*screen->undoButton);
    settle();
    // The selection stays with the layer as its index goes from 1 back to 0, and the tools have to
    // follow that index.
    ASSERT_EQ(selected(), layerView(0));
    auto tools = layerTools();
    ASSERT_FALSE(tools.empty());
    EXPECT_EQ(tools.front(), "move_up");
    EXPECT_EQ(std::count(tools.begin(), tools.end(), "move_down"), 0);

    tap(*screen->redoButton);
    settle();
    // Redo puts the layer at index 1 again. The list is read anew because the one from after the
    // undo is a copy.
    ASSERT_EQ(selected(), layerView(1));
    tools = layerTools();
    ASSERT_FALSE(tools.empty());
    EXPECT_EQ(tools.front(), "move_down");
    EXPECT_EQ(std::count(tools.begin(), tools.end(), "move_up"), 0);
}

} // namespace
} // namespace editor
