// The marquee dragged with a finger on a headless window, and how it looks.
#include <photos/CropMarqueeView.h>

#include <testkit/ScreenTest.h>

#include <core/ManualClock.h>

#include <ui/Touch.h>
#include <ui/View.h>
#include <ui/Window.h>

#include <gtest/gtest.h>

#include <vector>

namespace photos {
namespace {

// Stacks a marquee over a touch-counting view of the same size. Both fill the 390 × 600 window
// from its origin, so points in the tests are window and marquee coordinates alike. Rectangles
// reported through `cropSizeHasChanged` collect in `reports`.
class CropMarqueeViewTest : public testkit::ScreenTest {
protected:
    CropMarqueeViewTest() : ScreenTest({390, 600}, 1.0) {
        root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 600});
        root->setBackgroundColor(gfx::Color::white());
        // A view beneath the marquee that counts the touches reaching it.
        photo = ui::make<TouchCounter>(gfx::Rect{0, 0, 390, 600});
        root->addSubview(photo);
        marquee = ui::make<CropMarqueeView>(gfx::Rect{0, 0, 390, 600});
        root->addSubview(marquee);
        marquee->cropSizeHasChanged = [this](CropMarqueeView&, const gfx::Rect& rect) {
            reports.push_back(rect);
        };
        window().setRootView(root);
        runTurns(2);
    }

    // Counts touches that begin on it. As it lies beneath the marquee, a touch arrives here only
    // when the marquee declines it in hit testing.
    class TouchCounter : public ui::View {
    public:
        using ui::View::View;
        int touches{0};
        void touchesBegan(const ui::TouchSet&, const ui::Event&) override { ++touches; }
    };

    std::shared_ptr<ui::View> root;
    std::shared_ptr<TouchCounter> photo;
    std::shared_ptr<CropMarqueeView> marquee;
    std::vector<gfx::Rect> reports;
};

TEST_F(CropMarqueeViewTest, StartsAtTheFullSizeForItsAspect) {
    // The default aspect is 1 and the inset 24: the side is 390 − 2 × 24 = 342, and the top is
    // (600 − 342) ÷ 2 = 129.
    EXPECT_EQ(marquee->cropRect(), (gfx::Rect{24, 129, 342, 342}));
    // Dot 3 sits on the bottom-right corner: 24 + 342 = 366 and 129 + 342 = 471.
    EXPECT_EQ(marquee->actionDotViews()[3]->center(), (gfx::Point{366, 471}));
    // At 0.5 the height binds: 600 − 48 = 552, width 276, left (390 − 276) ÷ 2 = 57. Dot 1 is the
    // top-right corner, at x = 57 + 276 = 333.
    marquee->setAspect(0.5);
    EXPECT_EQ(marquee->cropRect(), (gfx::Rect{57, 24, 276, 552}));
    EXPECT_EQ(marquee->actionDotViews()[1]->center(), (gfx::Point{333, 24}));
}

TEST_F(CropMarqueeViewTest, LiftingReportsTheDraggedRectangleThenSpringsBackAtThatAspect) {
    // The x ratio is (266 − 24) ÷ 342 = 242 ÷ 342 and the y ratio (421 − 129) ÷ 342 = 292 ÷ 342,
    // so y decides the size.
    drag({366, 471}, {266, 421});
    ASSERT_EQ(reports.size(), 1U);
    // The corner scaled by the larger ratio (292 ÷ 342) about the top-left corner.
    EXPECT_NEAR(reports[0].x(), 24, 1e-9);
    EXPECT_NEAR(reports[0].y(), 129, 1e-9);
    EXPECT_NEAR(reports[0].width(), 292, 1e-9);
    EXPECT_NEAR(reports[0].height(), 292, 1e-9);
    EXPECT_EQ(marquee->cropRect(), (gfx::Rect{24, 129, 342, 342}));
    EXPECT_EQ(photo->touches, 0);

    // In free mode the dragged shape sets the new aspect.
    marquee->isFree = true;
    // Moves the right edge alone: the width becomes 226 − 24 = 202 while the height stays 342.
    drag({366, 300}, {226, 300});
    ASSERT_EQ(reports.size(), 2U);
    EXPECT_NEAR(reports[1].width(), 202, 1e-9);
    EXPECT_NEAR(reports[1].height(), 342, 1e-9);
    EXPECT_NEAR(*marquee->aspect(), 202.0 / 342.0, 1e-12);
    EXPECT_EQ(marquee->cropRect(), fullSizeRect({390, 600}, 24, 202.0 / 342.0));
}

TEST_F(CropMarqueeViewTest, AFingerOutsideTheBoundsStopsChangingTheRectangle) {
    using Phase = ui::Touch::Phase;
    marquee->isFree = true;
    // Sends one phase of a single finger. The touch id stays 7 so that the phases form one drag,
    // and the clock moves on so that each has a later time.
    auto move = [&](Phase phase, gfx::Point at) {
        clock().advance(0.02);
        host().sendTouches({{7, phase, at}});
    };
    move(Phase::Began, {366, 300});
    move(Phase::Moved, {350, 300});
    move(Phase::Moved, {330, 300});
    const gfx::Rect inside = marquee->cropRect();
    EXPECT_NEAR(inside.maxX(), 330, 1e-9);
    // With y = 640 the finger is past the 600-point height. Its x of 200 would have narrowed the
    // rectangle had the move counted.
    move(Phase::Moved, {200, 640}); // below the view
    EXPECT_EQ(marquee->cropRect(), inside);
    move(Phase::Moved, {300, 300}); // back in
    EXPECT_NEAR(marquee->cropRect().maxX(), 300, 1e-9);
    move(Phase::Ended, {300, 300});
    ASSERT_EQ(reports.size(), 1U);
    EXPECT_NEAR(reports[0].maxX(), 300, 1e-9);
}

TEST_F(CropMarqueeViewTest, TouchesAwayFromTheEdgesReachThePhotoBeneath) {
    tap({195, 300});
    tap({195, 60});
    EXPECT_EQ(photo->touches, 2);
    // The point is 6 points in from both the left and top edges, well within the corner's grab
    // zone.
    EXPECT_EQ(marquee->hitTest({30, 135}, nullptr), marquee.get());
    // A tap on the corner is kept from the photo, yet with no drag it reports nothing.
    tap({30, 135});
    EXPECT_EQ(photo->touches, 2);
    EXPECT_TRUE(reports.empty());
}

TEST_F(CropMarqueeViewTest, DimsOutsideTheRectangleOnlyAndDrawsTheBorder) {
    auto image = snapshot();
    // White under black at 0.4: 153.
    EXPECT_TRUE(pixelNear(*image, 10, 300, {153, 153, 153, 255}, 3));
    EXPECT_TRUE(pixelNear(*image, 195, 60, {153, 153, 153, 255}, 3));
    EXPECT_TRUE(pixelNear(*image, 195, 300, {255, 255, 255, 255}, 3));
    // The 2-point border in the main colour on the rectangle's left edge.
    EXPECT_TRUE(pixelNear(*image, 24.5, 300, {252, 66, 107, 255}, 12));
    // Colour on both sides of x = 24 shows that the border is centred on the edge, one point out
    // and one in. At 27 the photo is clear again.
    EXPECT_TRUE(pixelNear(*image, 23.5, 300, {252, 66, 107, 255}, 12));
    EXPECT_TRUE(pixelNear(*image, 27, 300, {255, 255, 255, 255}, 3));
}

} // namespace
} // namespace photos
