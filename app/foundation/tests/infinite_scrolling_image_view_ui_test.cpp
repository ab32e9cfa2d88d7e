/*
 * Checks a strip that drifts a row of three picture tiles sideways without end, and the fade laid
 * over its bottom edge. A display link drives the strip while the tests move the clock with
 * advance(), then compare the offset with the time passed. The offset is the x of the middle tile;
 * its neighbours sit one tile width to either side, so the row can jump back by a whole tile
 * unseen. Further tests cover the pause while the application is inactive, the fade's colours in
 * each style and the release of the view.
 */
#include <foundation/InfiniteScrollingImageView.h>
#include <foundation/LoopImageView.h>

#include <testkit/ScreenTest.h>

#include <core/ManualClock.h>

#include <ui/Application.h>
#include <ui/DisplayLink.h>
#include <ui/GradientLayer.h>
#include <ui/ImageView.h>
#include <ui/Window.h>

#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>

#include <cmath>
#include <vector>

namespace foundation {

namespace {

constexpr double kFrame = 1.0 / 60;
// Points moved in one frame at 100 points a second, about 1.667; used as the tolerance where a
// frame more or less may have run.
constexpr double kPerFrame = 100.0 / 60;

std::shared_ptr<gfx::Image> picture(gfx::Size size) {
    return gfx::ImageRenderer(size, 1).image([&](gfx::Context& context) {
        context.setFillColor(gfx::Color::rgb(0.2, 0.5, 0.8));
        context.fillRect({{0, 0}, size});
    });
}

class ScrollingStripTest : public testkit::ScreenTest {
protected:
    ScrollingStripTest() { ui::Application::shared().becomeActive(); }
    // The application object is shared between tests, and one of them makes it inactive;
    // activating it again here keeps the next test's strip from starting paused.
    ~ScrollingStripTest() override { ui::Application::shared().becomeActive(); }

    // A 300 × 200 strip; a 150 × 100 picture scales to 300 × 200 tiles.
    std::shared_ptr<InfiniteScrollingImageView> addStrip(bool withPicture = true) {
        auto strip = ui::make<InfiniteScrollingImageView>(gfx::Rect{0, 100, 300, 200});
        if (withPicture)
            strip->imageView()->setImage(picture({150, 100}));
        window().addSubview(strip);
        runTurns();
        return strip;
    }
    static double offsetOf(const InfiniteScrollingImageView& strip) { return strip.imageView()->offset(); }

    // The three tiles sit edge to edge and cover the strip's width.
    static ::testing::AssertionResult coversWithoutGap(const InfiniteScrollingImageView& strip) {
        // Needs at least one tile, and a strip 300 wide as addStrip() makes it. Writing i + 1 <
        // size() avoids subtracting from an unsigned zero.
        const auto& tiles = strip.imageView()->imageViews();
        for (size_t i = 0; i + 1 < tiles.size(); ++i)
            if (std::abs(tiles[i]->frame().maxX() - tiles[i + 1]->frame().minX()) > 1e-9)
                return ::testing::AssertionFailure() << "gap after tile " << i;
        if (tiles.front()->frame().minX() > 0 || tiles.back()->frame().maxX() < 300)
            return ::testing::AssertionFailure()
                   << "row from " << tiles.front()->frame().minX() << " to " << tiles.back()->frame().maxX();
        return ::testing::AssertionSuccess();
    }
};

} // namespace

TEST_F(ScrollingStripTest, TilesCoverTheViewAndTheFadeSitsAtTheBottom) {
    auto strip = addStrip();
    const auto& tiles = strip->imageView()->imageViews();
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(strip->imageView()->frame(), (gfx::Rect{0, 0, 300, 200}));
    // 138 = 200 − 62: the fade is 62 points high and ends at the strip's lower edge. Its layer is
    // measured within the gradient view, hence the origin 0, 0 below.
    EXPECT_EQ(strip->gradientView()->frame(), (gfx::Rect{0, 138, 300, 62}));
    EXPECT_EQ(strip->gradientLayer()->frame(), (gfx::Rect{0, 0, 300, 62}));
    for (size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i]->image(), strip->imageView()->image());
        EXPECT_EQ(tiles[i]->frame().size, (gfx::Size{300, 200}));
    }
    // A picture of another aspect still covers the view, vertically too.
    auto loop = ui::make<LoopImageView>(gfx::Rect{0, 0, 300, 200});
    // To cover 300 × 200, the 100 × 20 picture needs the larger of the factors 3 and 10, giving
    // tiles of 1000 × 200. With offset 7 the tile before the middle one starts at 7 − 1000 = −993.
    loop->setImage(picture({100, 20}));
    loop->setOffset(7);
    loop->layoutIfNeeded();
    EXPECT_EQ(loop->imageViews()[1]->frame(), (gfx::Rect{7, 0, 1000, 200}));
    EXPECT_EQ(loop->imageViews()[0]->frame().x(), -993);
}

TEST_F(ScrollingStripTest, DriftsAHundredPointsASecondAndWrapsWithoutAGap) {
    auto strip = addStrip();
    const double start = clock().now();
    const double startOffset = offsetOf(*strip);
    advance(1);
    EXPECT_NEAR(offsetOf(*strip) - startOffset, 100, kPerFrame + 1e-6);
    EXPECT_TRUE(coversWithoutGap(*strip));

    // Frame by frame past a whole tile: the row keeps its phase and never leaves a gap.
    double previous = offsetOf(*strip);
    bool wrapped = false;
    // 200 frames move the row about 333 points from an offset near 100, so it must pass 300 and
    // wrap once.
    for (int frame = 0; frame < 200; ++frame) {
        advance(kFrame);
        const double now = offsetOf(*strip);
        ASSERT_GE(now, 0);
        // 300 itself is allowed, because the row wraps only once it is beyond a whole tile.
        ASSERT_LE(now, 300);
        ASSERT_TRUE(coversWithoutGap(*strip)) << "frame " << frame;
        // A wrapping frame gives about 1.667 − 300 = −298.333. Adding 300 and taking the remainder
        // by 300 turns this, like an ordinary step, back into 1.667.
        const double step = now - previous;
        wrapped = wrapped || step < 0;
        // A frame or two of drift, less one tile when it wrapped.
        EXPECT_NEAR(std::fmod(step + 300, 300),
                    std::round(std::fmod(step + 300, 300) / kPerFrame) * kPerFrame, 1e-6);
        previous = now;
    }
    EXPECT_TRUE(wrapped);
    const double elapsed = clock().now() - start;
    // About 4.33 seconds have passed since the start, so 433 points of drift leave an offset near
    // 133.
    EXPECT_NEAR(offsetOf(*strip), std::fmod(startOffset + 100 * elapsed, 300), 2 * kPerFrame);
}

TEST_F(ScrollingStripTest, WrappingKeepsThePhase) {
    auto strip = addStrip();
    // With the link running, a frame could add to the offset between setOffset() and the check.
    strip->displayLink()->setPaused(true); // steps by hand below
    struct Case {
        double offset, seconds, after;
    };
    // 299 + 5 = 304 wraps to 4, while 290 + 10 = 300 is not past the tile and stays. −301 shows
    // the other direction: below −300 a tile width is added, giving −1.
    for (const Case& c : std::vector<Case>{{299, 0.05, 4}, {290, 0.1, 300}, {0, 0.5, 50}, {-301, 0.0, -1}}) {
        strip->imageView()->setOffset(c.offset);
        strip->scrollStep(c.seconds);
        EXPECT_NEAR(offsetOf(*strip), c.after, 1e-9) << c.offset << " + " << c.seconds << " s";
        const auto& tiles = strip->imageView()->imageViews();
        EXPECT_NEAR(tiles[1]->frame().x(), c.after, 1e-9);
        EXPECT_NEAR(tiles[0]->frame().x(), c.after - 300, 1e-9);
        EXPECT_NEAR(tiles[2]->frame().x(), c.after + 300, 1e-9);
    }
}

TEST_F(ScrollingStripTest, PausesWhileInactiveAndResumesAtTheSameOffset) {
    auto strip = addStrip();
    // Moves off zero first, so that holding the offset differs from resetting it.
    advance(0.5);
    ui::Application::shared().resignActive();
    EXPECT_TRUE(strip->isStop());
    EXPECT_TRUE(strip->displayLink()->isPaused());
    const double held = offsetOf(*strip);
    advance(2);
    EXPECT_EQ(offsetOf(*strip), held);
    ui::Application::shared().becomeActive();
    EXPECT_FALSE(strip->isStop());
    advance(1);
    // If the two inactive seconds counted, the strip would move 300 points, a whole tile, and be
    // back at `held` instead of 100 further on.
    EXPECT_NEAR(offsetOf(*strip), held + 100, kPerFrame + 1e-6);
}

TEST_F(ScrollingStripTest, WithoutAPictureNothingMoves) {
    auto strip = addStrip(false);
    advance(2);
    EXPECT_EQ(offsetOf(*strip), 0);
    for (const auto& tile : strip->imageView()->imageViews())
        EXPECT_EQ(tile->frame(), gfx::Rect{});
}

TEST_F(ScrollingStripTest, StyleChangeRecolorsTheFade) {
    auto strip = addStrip();
    // Both stops share one grey and differ only in alpha, 0 to 1, so the fade runs from clear to
    // solid. The size assertion leaves just this lambda when it fails.
    auto expect = [&](double grey) {
        const auto& colors = strip->gradientLayer()->colors();
        ASSERT_EQ(colors.size(), 2u);
        EXPECT_EQ(colors[0].components(), (gfx::Color::Components{grey, grey, grey, 0}));
        EXPECT_EQ(colors[1].components(), (gfx::Color::Components{grey, grey, grey, 1}));
    };
    expect(1); // "Background3": white in the light style
    window().setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    runTurns();
    expect(0); // black in the dark style
    window().setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Light);
    runTurns();
    expect(1);
}

TEST_F(ScrollingStripTest, TheFrameLinkDoesNotKeepTheViewAlive) {
    auto strip = addStrip();
    std::weak_ptr<InfiniteScrollingImageView> weak = strip;
    // Held by the test so the link can still be asked about its state after the view is gone.
    auto link = strip->displayLink();
    // The window's reference has to go as well as the test's own; after both, only a reference
    // held by the link or another owner could keep the view alive.
    strip->removeFromSuperview();
    strip.reset();
    EXPECT_TRUE(weak.expired());
    EXPECT_FALSE(link->isValid());
    advance(0.5); // no frame reaches the released view
}

} // namespace foundation
