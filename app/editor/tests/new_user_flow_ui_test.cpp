/*
 * Drives the editor screen through a whole first session by taps and drags, then compares the
 * saved picture with a snapshot of the canvas. The steps depend on each other: the undo and redo
 * leave a known pair of overlapping layers, the snapshot is taken once the selection is gone, and
 * the probe points are worked out from that layout. The save and menu routes are replaced by
 * handlers that record what they receive.
 */
#include "support/EditorScreenFixture.h"

#include <panels/DynamicEditBarView.h>
#include <panels/EditBarItemView.h>

#include <foundation/LanguageUtil.h>

#include <gfx/ImageDecoder.h>
#include <gfx/ImageEncoder.h>
#include <ui/Button.h>
#include <ui/ScrollView.h>

#include <algorithm>

namespace editor {
namespace {

using fixtures::EditorScreenTest;

class NewUserFlowTest : public EditorScreenTest {
protected:
    // Items and their views are parallel lists, so the index of the matching title also finds the
    // view. Titles are looked up through LanguageUtil, which keeps the match independent of the
    // language in use. A missing tool is recorded as a failure and the first view is returned,
    // since a reference has to be returned.
    panels::EditBarItemView& layerTool(std::string_view key) {
        const auto bar = screen->toolBars().weakBarView.lock();
        EXPECT_TRUE(bar && bar->editItems);
        const auto title = foundation::LanguageUtil::stringWithKey(key);
        for (std::size_t i = 0; bar && i < bar->editItems->size(); ++i)
            if ((*bar->editItems)[i].title == title)
                return *bar->editBarItems[i];
        ADD_FAILURE() << "no tool " << key;
        return *bar->editBarItems.front();
    }
    // Taps a tool of the layer bar, scrolling the row to it first.
    void press(panels::EditBarItemView& tool) {
        const auto bar = screen->toolBars().weakBarView.lock();
        ASSERT_TRUE(bar);
        auto& row = *bar->scrollView;
        // The furthest the row can scroll, or 0 when its content fits. With content 900 wide in a
        // row of 390 this is 510, so a tool at 700 asks for 684 and gets 510.
        const double most = std::max(0.0, row.contentSize().width - row.bounds().width());
        row.setContentOffset({std::clamp(tool.frame().minX() - 16, 0.0, most), 0});
        runTurns(1);
        tap(tool);
        settle();
    }
    void tapAndSettle(const ui::View& view) {
        tap(view);
        settle();
    }
};

// A first picture: select, mirror, duplicate, move the copy, undo twice, redo once, save twice (the first
// save shows the export-size hint). The saved picture shows what the canvas shows.
TEST_F(NewUserFlowTest, WhatTheCanvasShowsIsWhatIsSaved) {
    // Red on the left, blue on the right.
    open(fixtures::makeImage(300, 300, [](int x, int) { return x < 150 ? testkit::red : testkit::blue; }));
    // The handler below refers to this local list, so saves can be collected only while the test
    // body is running.
    std::vector<std::shared_ptr<gfx::Image>> saved;
    EditorRoutes::shared().savePage = [&](const EditorRoutes::Presenter&, EditorRoutes::SaveRequest request) {
        saved.push_back(request.image);
    };

    tap(fromCenter(0, 0));
    settle();
    ASSERT_TRUE(selected());
    press(layerTool("flip_obj_horizon"));
    press(layerTool("text_duplicate"));
    ASSERT_EQ(screen->renderViews().size(), 2u);
    const auto copy = selected();
    ASSERT_EQ(copy, layerView(1));
    drag(fromCenter(0, 0), fromCenter(60, 40));
    settle();
    // A duplicate starts 4 points right of and below its original; after the drag it must have
    // left that place.
    EXPECT_NE(copy->trans(), layerView(0)->trans().concatenating(gfx::AffineTransform::translation(4, 4)));
    // The first undo takes back the move and the second removes the copy. The redo then restores
    // the copy but not its move, so it sits at the (4, 4) offset again.
    tapAndSettle(*screen->undoButton);
    tapAndSettle(*screen->undoButton);
    ASSERT_EQ(screen->renderViews().size(), 1u);
    tapAndSettle(*screen->redoButton);
    ASSERT_EQ(screen->renderViews().size(), 2u);
    EXPECT_EQ(layerView(1)->trans(),
              layerView(0)->trans().concatenating(gfx::AffineTransform::translation(4, 4)));

    // The layer bar's close button lets the layer go.
    ASSERT_TRUE(screen->toolBars().weakBarView.lock());
    tapAndSettle(*screen->toolBars().weakBarView.lock()->closeButton);
    ASSERT_FALSE(selected());
    const auto canvasShot = snapshot();
    // The first save ever shows the export-size hint (the menu under its button) and saves nothing; the
    // second one saves.
    core::UserDefaults::standard().removeObject("kHasShowResolution");
    std::vector<const ui::View*> menus;
    EditorRoutes::shared().resolutionMenu = [&](const std::shared_ptr<ui::View>& anchor,
                                                const EditorRoutes::Presenter&, std::function<void(double)>) {
        menus.push_back(anchor.get());
    };
    tapAndSettle(*screen->saveButton);
    runTurns(2);
    EXPECT_EQ(menus, std::vector<const ui::View*>{screen->resolutionMenuView.get()});
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(core::UserDefaults::standard().boolForKey("kHasShowResolution"), std::optional<bool>(true));
    tapAndSettle(*screen->saveButton);
    // The image may arrive some turns after the tap, so the test waits for it.
    ASSERT_TRUE(runUntil([&] { return !saved.empty(); }));
    EXPECT_EQ(menus.size(), 1u) << "the hint shows once";
    ASSERT_EQ(saved.size(), 1u);
    ASSERT_TRUE(saved.front());
    const auto png = gfx::ImageEncoder::png(*saved.front());
    ASSERT_TRUE(png);
    const auto decoded = gfx::ImageDecoder::decode(*png);
    ASSERT_TRUE(decoded);
    const auto& picture = **decoded;

    const auto canvas = screen->centerView->bounds().size;
    // Picture pixels per canvas point, used to turn a probe's canvas position into one in the
    // saved picture.
    const double k = picture.size().width / canvas.width;
    // The layer fills 0.6 of the canvas width. On a canvas 300 wide it spans 60 to 240 and the
    // copy 64 to 244, so the probe at 242 meets the copy alone and the one at 247 has passed both.
    const double side = 0.6 * canvas.width;
    const double mid = canvas.width / 2;
    struct Probe {
        const char* what;
        gfx::Point at;
        bool opaque;
    };
    const std::vector<Probe> probes{
        {"mirrored left half", {mid - side / 4, canvas.height / 2}, true},
        {"mirrored right half", {mid + side / 4, canvas.height / 2}, true},
        {"the copy alone, right", {mid + side / 2 + 2, canvas.height / 2}, true},
        {"the copy alone, below", {mid, canvas.height / 2 + side / 2 + 2}, true},
        {"past the copy", {mid + side / 2 + 7, canvas.height / 2}, false},
        {"corner", {6, 6}, false},
    };
    for (const auto& probe : probes) {
        SCOPED_TRACE(probe.what);
        const auto saved = pixelAt(picture, probe.at.x * k, probe.at.y * k);
        if (!probe.opaque) {
            // Where no layer lies the saved picture must be fully transparent, and no comparison
            // with the canvas is made.
            EXPECT_EQ(saved.a, 0);
            continue;
        }
        EXPECT_EQ(saved.a, 255);
        const auto shown = pixelAt(*canvasShot, onCanvas(probe.at).x, onCanvas(probe.at).y);
        EXPECT_TRUE(testkit::near(saved, shown, 12)) << saved << " vs " << shown;
    }
    // Mirrored: blue on the left now.
    EXPECT_TRUE(
        testkit::near(pixelAt(picture, (mid - side / 4) * k, canvas.height / 2 * k), testkit::blue, 12));
}

} // namespace
} // namespace editor
