// What the cutout screen draws by itself: with the breathing dot over "Precise" the window draws one
// frame per display frame, each redrawing no more than the dot; under a sheet, and once the dot is gone,
// nothing.
#include "support/CutoutScreenFixture.h"

#include <cutout/CutoutMenuCell.h>

#include <help/BreatheAnimationView.h>

#include <ui/CollectionView.h>
#include <ui/ViewController.h>

#include <testkit/FrameRecorder.h>

#include <net/HttpClient.h>

#include <gtest/gtest.h>

namespace cutout::screentest {
namespace {

bool contains(const gfx::Rect& outer, const gfx::Rect& inner) {
    return inner.minX() >= outer.minX() && inner.minY() >= outer.minY() && inner.maxX() <= outer.maxX() &&
           inner.maxY() <= outer.maxY();
}

class CutoutScreenFrames : public CutoutScreenTest {
protected:
    // The screen as its first tips leave it: the dot over "Precise" until that tool is first chosen.
    void openWithDot() {
        open(model({600, 800}));
        auto& strip = screen->views().mainMenuView();
        strip.setShouldShowPreciseAnimation(
            !defaults->boolForKey(CutoutMenuView::kHasShowPreciseAnimation).value_or(false));
        strip.collectionView().reloadData();
        runTurns(1);
    }

    CutoutMenuCell* precise() {
        return dynamic_cast<CutoutMenuCell*>(
            screen->views().mainMenuView().collectionView().cellForItem({0, 0}));
    }
    // Lets what the screen started settle: the first frame (the whole window), the answers of the requests
    // it made and its history's writes (both change its own views when they land).
    void settleScreen(double seconds) {
        advance(seconds);
        ASSERT_TRUE(runUntil([this] {
            return net::HttpClient::shared().activeRequestCount() == 0 &&
                   screen->canvas().history().pendingWrites() == 0;
        }));
        // What they set off in turn (a second later) lands too.
        advance(1.5);
        ASSERT_TRUE(runUntil([this] {
            return net::HttpClient::shared().activeRequestCount() == 0 &&
                   screen->canvas().history().pendingWrites() == 0;
        }));
        runTurns(2);
    }
    // The window points the dot may draw in: its frame at full size, and the pixel beside an
    // antialiased edge.
    gfx::Rect dotArea() {
        auto& dot = precise()->animationView();
        return dot.convert(dot.bounds(), nullptr).insetBy(-1.0 / 3, -1.0 / 3).integral();
    }
};

TEST_F(CutoutScreenFrames, ThePreciseDotRedrawsOnlyItselfOncePerFrame) {
    openWithDot();
    ASSERT_NE(precise(), nullptr);
    ASSERT_FALSE(precise()->animationView().isHidden());
    testkit::FrameRecorder frames(window());
    settleScreen(2.0);
    frames.clear();
    advance(2.0);
    EXPECT_NEAR(double(frames.count()), 120, 2) << "not one frame per display frame";
    const gfx::Rect area = dotArea();
    int outside = 0;
    for (const auto& frame : frames.frames()) {
        for (const auto& r : frame.rects) {
            if (contains(area, r))
                continue;
            if (++outside <= 3)
                ADD_FAILURE() << "at " << frame.time << " a frame redrew " << r.minX() << "," << r.minY()
                              << " " << r.width() << "x" << r.height() << ", outside the dot's "
                              << area.minX() << "," << area.minY() << " " << area.width() << "x"
                              << area.height();
        }
    }
    EXPECT_EQ(outside, 0);
}

// A sheet over the screen hides the strip and its dot: nothing draws until it goes.
TEST_F(CutoutScreenFrames, UnderAnOpaqueSheetTheDotDrawsNothing) {
    openWithDot();
    ASSERT_NE(precise(), nullptr);
    testkit::FrameRecorder frames(window());
    auto sheet = ui::make<ui::ViewController>();
    sheet->view()->setBackgroundColor(gfx::Color::dynamic(gfx::Color::white(), gfx::Color::black()));
    screen->ui::ViewController::present(sheet, true);
    settleScreen(2.0);
    frames.clear();
    advance(2.0);
    EXPECT_EQ(frames.count(), 0u) << "the covered dot kept the frames coming";
    sheet->dismiss(true);
    settleScreen(1.0);
    frames.clear();
    advance(1.0);
    EXPECT_NEAR(double(frames.count()), 60, 2) << "the dot shown again does not pulse";
}

TEST_F(CutoutScreenFrames, OnceTheDotIsGoneTheScreenDrawsNothing) {
    defaults->setBool(CutoutMenuView::kHasShowPreciseAnimation, true);
    openWithDot();
    ASSERT_NE(precise(), nullptr);
    ASSERT_TRUE(precise()->animationView().isHidden());
    testkit::FrameRecorder frames(window());
    settleScreen(2.0);
    frames.clear();
    advance(2.0);
    EXPECT_EQ(frames.count(), 0u);
}

} // namespace
} // namespace cutout::screentest
