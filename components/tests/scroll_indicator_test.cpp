/*
 * Drives a ScrollIndicatorView through a headless host and checks how its thumb and a
 * ui::ScrollView's content offset move each other. Offsets set on the scroll view should move the
 * thumb, and simulated touches on the thumb should scroll the content. A second group follows the
 * delayed hide, where hide(false) waits two seconds and show(), a newer hide or a drag changes
 * when it takes effect. Time moves by host.advance(), so the delays are exact and need no real
 * waiting.
 */
#include <components/ScrollIndicatorView.h>

#include <host/HeadlessHost.h>

#include <ui/Button.h>
#include <ui/ScrollView.h>

#include <gtest/gtest.h>

namespace {

// A 100-point-high scroll view over 1100 points of content, beside a 400-point-high indicator whose thumb
// travels 360 points.
class ScrollIndicatorTest : public ::testing::Test {
protected:
    // The closing turns let the first layout happen, so the tests start with the thumb already
    // placed at the top of its travel.
    void SetUp() override {
        scrollView = makeScrollView();
        indicator = ui::make<ScrollIndicatorView>(gfx::Rect{300, 100, 60, 400});
        host.window().addSubview(indicator);
        indicator->setTargetScrollView(scrollView);
        host.runTurns();
    }

    // Also gives the target-switching test a second scroll view with the same geometry, so equal
    // offsets mean equal thumb positions for both.
    std::shared_ptr<ui::ScrollView> makeScrollView() {
        auto view = ui::make<ui::ScrollView>(gfx::Rect{0, 100, 280, 100});
        view->setContentSize({280, 1100});
        host.window().addSubview(view);
        return view;
    }

    double thumbY() const { return indicator->button()->frame().minY(); }
    double thumbAlpha() const { return indicator->button()->alpha(); }
    // The thumb's centre in window coordinates.
    gfx::Point thumbCenter() const { return indicator->convert(indicator->button()->center(), nullptr); }

    // Declared first and so destroyed last: the fixture's references to the views go before the
    // host does.
    host::HeadlessHost host{{390, 844}, 2};
    std::shared_ptr<ui::ScrollView> scrollView;
    std::shared_ptr<ScrollIndicatorView> indicator;
};

} // namespace

TEST_F(ScrollIndicatorTest, ThumbFollowsTheContentOffsetWithinTheView) {
    // Having a target leaves the scroll view's own vertical indicator off, so two indicators don't
    // show at once.
    EXPECT_FALSE(scrollView->showsVerticalScrollIndicator());
    ASSERT_TRUE(indicator->button()->image(ui::ControlState::Normal));
    EXPECT_FALSE(indicator->button()->adjustsImageWhenHighlighted());
    struct Case {
        double offset;
        double progress;
        double y;
    };
    // Progress is the offset over the scrollable 1000 points (1100 - 100) and is not clamped,
    // while the thumb is. Offset 500 gives 0.5 and 0.5 * 360 = 180; offset 1200 gives 1.2, yet the
    // thumb stops at 360; -100 gives -0.1 and the thumb stays at 0.
    const Case cases[] = {{0, 0, 0}, {500, 0.5, 180}, {1000, 1, 360}, {1200, 1.2, 360}, {-100, -0.1, 0}};
    for (const auto& c : cases) {
        scrollView->setContentOffset({0, c.offset});
        EXPECT_DOUBLE_EQ(indicator->progress(), c.progress) << c.offset;
        EXPECT_DOUBLE_EQ(thumbY(), c.y) << c.offset;
        EXPECT_EQ(indicator->button()->frame().size, (gfx::Size{40, 40}));
        EXPECT_DOUBLE_EQ(indicator->button()->frame().minX(), 20);
    }
}

// The thumb keeps its 40-point size when the view is resized. The new travel is 200 - 40 = 160, so
// progress 0.5 puts it at y 80, and the right edge puts it at x 80 - 40 = 40.
TEST_F(ScrollIndicatorTest, LayoutKeepsTheThumbAtTheRightEdge) {
    scrollView->setContentOffset({0, 500});
    indicator->setFrame({300, 100, 80, 200});
    host.runTurns();
    EXPECT_EQ(indicator->button()->frame(), (gfx::Rect{40, 80, 40, 40}));
}

// With content as high as the view the scrollable range is 0, so the offset can't be divided by it
// in a useful way. The sign of the offset then picks the end.
TEST_F(ScrollIndicatorTest, ContentThatFitsPinsTheThumbToAnEnd) {
    scrollView->setContentSize({280, 100});
    scrollView->setContentOffset({0, 10});
    EXPECT_DOUBLE_EQ(thumbY(), 360);
    scrollView->setContentOffset({0, -10});
    EXPECT_DOUBLE_EQ(thumbY(), 0);
    scrollView->setContentOffset({0, 0});
    // At offset 0 the ratio would be 0 / 0, so the exact place is left open. The two bounds also
    // rule out NaN, for which both comparisons are false.
    EXPECT_GE(thumbY(), 0);
    EXPECT_LE(thumbY(), 360);
}

TEST_F(ScrollIndicatorTest, HidesAfterTwoSecondsUnlessShownOrHiddenAgain) {
    indicator->hide(false);
    // A non-empty hideID marks a pending hide; show() is expected to empty it.
    EXPECT_FALSE(indicator->hideID().empty());
    host.advance(1.9);
    EXPECT_DOUBLE_EQ(thumbAlpha(), 1);
    host.advance(0.2);
    EXPECT_DOUBLE_EQ(thumbAlpha(), 0);

    indicator->show();
    EXPECT_TRUE(indicator->hideID().empty());
    host.advance(0.3);
    EXPECT_DOUBLE_EQ(thumbAlpha(), 1);

    // A show() within the two seconds cancels the pending hide.
    indicator->hide(false);
    host.advance(1);
    indicator->show();
    host.advance(3);
    EXPECT_DOUBLE_EQ(thumbAlpha(), 1);

    // Only the latest hide counts: two seconds after the second one.
    indicator->hide(false);
    host.advance(1);
    indicator->hide(false);
    // Now 2.5 seconds after the first hide but 1.5 after the second, so a first hide still in
    // force would already have cleared the thumb.
    host.advance(1.5);
    EXPECT_DOUBLE_EQ(thumbAlpha(), 1);
    host.advance(0.6);
    EXPECT_DOUBLE_EQ(thumbAlpha(), 0);

    indicator->show();
    host.advance(0.3);
    // With true the hide takes effect at once: alpha is read without advancing the clock.
    indicator->hide(true);
    EXPECT_DOUBLE_EQ(thumbAlpha(), 0);
}

// A drag places the thumb's centre under the finger, so the thumb's top is the finger's y less 20,
// half the thumb's height. Finger y 200 gives 180, progress 180 / 360 = 0.5 and offset 500. The
// drags keep to x 40, the thumb's own centre line.
TEST_F(ScrollIndicatorTest, DraggingTheThumbScrollsTheTarget) {
    // Down to the middle of the travel, then up to the top.
    host.drag(thumbCenter(), indicator->convert(gfx::Point{40, 200}, nullptr));
    EXPECT_NEAR(indicator->progress(), (200 - 20) / 360.0, 1e-9);
    EXPECT_NEAR(scrollView->contentOffset().y, (200 - 20) / 360.0 * 1000, 1e-6);
    EXPECT_NEAR(thumbY(), 180, 1e-6);

    host.drag(thumbCenter(), indicator->convert(gfx::Point{40, 20}, nullptr));
    EXPECT_DOUBLE_EQ(indicator->progress(), 0);
    EXPECT_DOUBLE_EQ(scrollView->contentOffset().y, 0);
    EXPECT_DOUBLE_EQ(thumbY(), 0);

    // Beyond the end clamps to the bottom.
    host.drag(thumbCenter(), indicator->convert(gfx::Point{40, 450}, nullptr));
    EXPECT_DOUBLE_EQ(indicator->progress(), 1);
    EXPECT_DOUBLE_EQ(scrollView->contentOffset().y, 1000);
}

TEST_F(ScrollIndicatorTest, HideWaitsWhileDraggingAndCountsFromTheRelease) {
    const gfx::Point start = thumbCenter();
    // The touches are sent by hand rather than through host.drag() so that the test can stop while
    // the finger is still down. The same id, 1, ties the moves and the end to this touch.
    host.sendTouches({{1, ui::Touch::Phase::Began, start}});
    for (int step = 1; step <= 5; ++step) {
        host.advance(0.02);
        host.sendTouches({{1, ui::Touch::Phase::Moved, {start.x, start.y + 20.0 * step}}});
    }
    ASSERT_TRUE(indicator->isDragging());
    EXPECT_TRUE(indicator->hideID().empty());
    // A hide asked for during a drag starts no countdown, so hideID stays empty.
    indicator->hide(false);
    EXPECT_TRUE(indicator->hideID().empty());
    // Content offset changes while dragging leave the thumb under the finger.
    const double underFinger = thumbY();
    // Following this offset would move the thumb to 0.9 * 360 = 324, away from the finger.
    scrollView->setContentOffset({0, 900});
    EXPECT_DOUBLE_EQ(thumbY(), underFinger);

    host.advance(3);
    EXPECT_DOUBLE_EQ(thumbAlpha(), 1);
    host.sendTouches({{1, ui::Touch::Phase::Ended, {start.x, start.y + 100}}});
    EXPECT_FALSE(indicator->isDragging());
    EXPECT_FALSE(indicator->hideID().empty());
    // The countdown starts at the release: the three seconds spent holding the thumb don't count
    // towards the two.
    host.advance(1.9);
    EXPECT_DOUBLE_EQ(thumbAlpha(), 1);
    host.advance(0.2);
    EXPECT_DOUBLE_EQ(thumbAlpha(), 0);
}

TEST_F(ScrollIndicatorTest, DragIsIgnoredWhenTheContentFits) {
    // Content of 80 points in a 100-point view makes the range negative (-20), which a drag must
    // not turn into an offset.
    scrollView->setContentSize({280, 80});
    scrollView->setContentOffset({0, 0});
    const double before = thumbY();
    host.drag(thumbCenter(), thumbCenter() + gfx::Point{0, 150});
    EXPECT_FALSE(indicator->isDragging());
    EXPECT_DOUBLE_EQ(thumbY(), before);
    EXPECT_DOUBLE_EQ(scrollView->contentOffset().y, 0);
}

TEST_F(ScrollIndicatorTest, NewTargetReplacesTheObservation) {
    auto second = makeScrollView();
    indicator->setTargetScrollView(second);
    EXPECT_FALSE(second->showsVerticalScrollIndicator());

    // The first scroll view is no longer watched; if it were, this would move the thumb to 180.
    scrollView->setContentOffset({0, 500});
    EXPECT_DOUBLE_EQ(thumbY(), 0);
    second->setContentOffset({0, 1000});
    EXPECT_DOUBLE_EQ(thumbY(), 360);

    // Without a target the thumb stays where it last was, at 360, instead of going back to the
    // top.
    indicator->setTargetScrollView(nullptr);
    second->setContentOffset({0, 0});
    EXPECT_DOUBLE_EQ(thumbY(), 360);
}

TEST_F(ScrollIndicatorTest, PendingHideKeepsTheViewAlive) {
    std::weak_ptr<ScrollIndicatorView> weak = indicator;
    // Held separately so that alpha can still be read once the view is gone. It must not own the
    // view, or the last check would fail.
    auto button = indicator->button();
    indicator->hide(false);
    indicator->removeFromSuperview();
    // The window and the fixture have now both let go, so the pending hide is what keeps the view
    // alive until it has run.
    indicator.reset();
    EXPECT_FALSE(weak.expired());
    host.advance(2.1);
    EXPECT_DOUBLE_EQ(button->alpha(), 0);
    host.runTurns();
    EXPECT_TRUE(weak.expired());
}
