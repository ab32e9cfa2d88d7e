#include <cutout/EraserContentView.h>
#include <cutout/GestureTouchView.h>

#include <host/HeadlessHost.h>

#include <ui/Object.h>
#include <ui/Touch.h>
#include <ui/View.h>

#include <gfx/AffineTransform.h>

#include <gtest/gtest.h>

#include <vector>

namespace cutout {

namespace {

// Counts the touch-downs that reach it, and keeps them.
template <class Base> class Recording : public Base {
public:
    using Base::Base;
    void touchesBegan(const ui::TouchSet&, const ui::Event&) override { ++began; }
    int began{0};
};

class CanvasTouchViewsTest : public ::testing::Test {
protected:
    CanvasTouchViewsTest() {
        root = ui::make<Recording<ui::View>>(gfx::Rect{0, 0, 390, 844});
        host.window().addSubview(root);
        bitmapView = ui::make<ui::View>(gfx::Rect{50, 100, 300, 300});
        root->addSubview(bitmapView);
    }

    host::HeadlessHost host;
    std::shared_ptr<Recording<ui::View>> root;
    std::shared_ptr<ui::View> bitmapView;
};

TEST_F(CanvasTouchViewsTest, AGestureViewTakesTouchesAnywhereOverTheBitmapView) {
    auto gesture = ui::make<Recording<GestureTouchView>>(gfx::Rect{150, 200, 100, 100});
    gesture->setTransform(
        gfx::AffineTransform::scale(0.5, 0.5).concatenating(gfx::AffineTransform::rotation(0.4)));
    root->addSubview(gesture);
    const gfx::Point nearCorner{60, 390};
    ASSERT_FALSE(gesture->frame().contains(nearCorner));
    ASSERT_TRUE(bitmapView->frame().contains(nearCorner));

    // Without a touch view, its own (transformed) bounds decide.
    host.tap(nearCorner);
    EXPECT_EQ(gesture->began, 0);
    EXPECT_EQ(root->began, 1);

    gesture->setTouchView(bitmapView);
    for (gfx::Point point : {nearCorner, gfx::Point{345, 105}, gfx::Point{200, 250}}) {
        host.tap(point);
    }
    EXPECT_EQ(gesture->began, 3);
    EXPECT_EQ(root->began, 1);

    // Outside the bitmap view the touch goes past it.
    host.tap({20, 600});
    EXPECT_EQ(gesture->began, 3);
    EXPECT_EQ(root->began, 2);

    // A touch view that is gone leaves the view's own bounds in charge.
    bitmapView->removeFromSuperview();
    bitmapView.reset();
    host.tap(nearCorner);
    EXPECT_EQ(gesture->began, 3);
}

TEST_F(CanvasTouchViewsTest, TheContentViewStopsScrollingForOneFingerAndKeepsItsTouches) {
    auto content = ui::make<EraserContentView>(gfx::Rect{100, 150, 200, 200});
    root->addSubview(content);
    content->setTouchView(bitmapView);
    EXPECT_FALSE(content->isScrollEnabled());
    EXPECT_TRUE(content->canCancelContentTouches());
    EXPECT_FALSE(content->delaysContentTouches());
    EXPECT_FALSE(content->showsHorizontalScrollIndicator());
    EXPECT_FALSE(content->showsVerticalScrollIndicator());

    // Two fingers at once leave scrolling as it is.
    content->setScrollEnabled(true);
    using Phase = ui::Touch::Phase;
    host.sendTouches({{1, Phase::Began, {120, 170}}, {2, Phase::Began, {180, 170}}});
    host.sendTouches({{1, Phase::Ended, {120, 170}}, {2, Phase::Ended, {180, 170}}});
    EXPECT_TRUE(content->isScrollEnabled());

    // One finger, also outside the content view's own frame but over the bitmap view.
    for (gfx::Point point : {gfx::Point{150, 200}, gfx::Point{60, 110}}) {
        content->setScrollEnabled(true);
        host.tap(point);
        EXPECT_FALSE(content->isScrollEnabled());
    }
    content->setScrollEnabled(true);
    host.drag({150, 200}, {220, 260});
    EXPECT_FALSE(content->isScrollEnabled());
    EXPECT_EQ(root->began, 0);
}

} // namespace

} // namespace cutout
