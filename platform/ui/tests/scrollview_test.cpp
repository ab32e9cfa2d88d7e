/*
 * Drives a scroll view inside a window with simulated fingers, wheel events and a hand-moved
 * clock, and checks where the content comes to rest and what the delegate hears. The fixture
 * builds the window, the scroll view and a recording delegate; a test then sends a gesture with
 * clock steps between the touches and reads back the offset, the zoom scale and the recorded
 * calls. Because the tests move the clock themselves, they can look at animations, deceleration
 * and fading midway. Most expected offsets follow from a 300 by 400 view placed at the window's
 * origin.
 */
#include "support/UiTest.h"

#include <ui/Layer.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/ScrollView.h>
#include <ui/ScrollViewDelegate.h>
#include <ui/View.h>
#include <ui/Window.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Records the delegate calls; may redirect where a drag comes to rest and
// names the view to zoom.
class Recorder : public ui::ScrollViewDelegate {
public:
    // Drag, deceleration and animation callbacks in order of arrival. Scroll and zoom steps are
    // counted in didScroll and didZoom instead, so exact comparisons of this list don't depend on
    // how many frames a movement took.
    std::vector<std::string> calls;
    std::vector<gfx::Point> offsets;
    gfx::Point releaseVelocity;
    gfx::Point proposedTarget;
    // While this is empty, the target offered by the scroll view stands.
    std::optional<gfx::Point> redirect;
    // Not owned, so the test must keep the view alive. Null tells the scroll view that there is
    // nothing to zoom.
    ui::View* zoomed{nullptr};
    int didScroll{0};
    int didZoom{0};

    void scrollViewDidScroll(ui::ScrollView& view) override {
        ++didScroll;
        offsets.push_back(view.contentOffset());
    }
    void scrollViewWillBeginDragging(ui::ScrollView&) override { calls.push_back("willBeginDragging"); }
    // `target` is both input and output. It is saved before a redirect overwrites it, so
    // proposedTarget holds the scroll view's own choice even when the test sends the content
    // elsewhere.
    void scrollViewWillEndDragging(ui::ScrollView&, gfx::Point velocity, gfx::Point& target) override {
        calls.push_back("willEndDragging");
        releaseVelocity = velocity;
        proposedTarget = target;
        if (redirect)
            target = *redirect;
    }
    void scrollViewDidEndDragging(ui::ScrollView&, bool decelerate) override {
        // The flag becomes part of the text, so one comparison of `calls` checks both the order
        // and whether a deceleration was announced.
        calls.push_back(decelerate ? "didEndDragging decelerate" : "didEndDragging");
    }
    void scrollViewDidEndDecelerating(ui::ScrollView&) override { calls.push_back("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(ui::ScrollView&) override {
        calls.push_back("didEndScrollingAnimation");
    }
    void scrollViewDidZoom(ui::ScrollView&) override { ++didZoom; }
    ui::View* viewForZooming(ui::ScrollView&) override { return zoomed; }
    // Zoom begin and end, kept apart from `calls`.
    std::vector<std::string> zooms;
    void scrollViewWillBeginZooming(ui::ScrollView&, ui::View* view) override {
        zooms.push_back(view == zoomed ? "willBegin" : "willBegin other view");
    }
    void scrollViewDidEndZooming(ui::ScrollView&, ui::View* view, double scale) override {
        // std::to_string prints six decimals, so a zoom ending at scale 2 is logged as "didEnd
        // 2.000000".
        zooms.push_back((view == zoomed ? "didEnd " : "didEnd other view ") + std::to_string(scale));
    }
};

// Content view that logs the touch phases reaching it. A run of moves is folded into one "moved"
// entry, so the expected logs hold for any number of moves in a drag.
class TouchLog : public ui::View {
public:
    std::vector<std::string> log;
    void touchesBegan(const ui::TouchSet&, const ui::Event&) override { log.push_back("began"); }
    void touchesMoved(const ui::TouchSet&, const ui::Event&) override {
        if (log.empty() || log.back() != "moved")
            log.push_back("moved");
    }
    void touchesEnded(const ui::TouchSet&, const ui::Event&) override { log.push_back("ended"); }
    void touchesCancelled(const ui::TouchSet&, const ui::Event&) override { log.push_back("cancelled"); }
};

using Calls = std::vector<std::string>;

} // namespace

// Holds a vertical list: content of 300 by 2000 in a 300 by 400 view, so the offset runs from 0 to
// 1600 in y and stays 0 in x. Tests that need other content or another frame change them first.
class ScrollViews : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = ui::make<ui::Window>(gfx::Rect{0, 0, 390, 844}, 1.0);
        // Placed at the window's origin, so a window point is also a point in the visible area,
        // which lets the tests use the same numbers for both.
        scroll = ui::make<ui::ScrollView>(gfx::Rect{0, 0, 300, 400});
        scroll->setContentSize({300, 2000});
        recorder = std::make_shared<Recorder>();
        scroll->setDelegate(recorder);
        window->addSubview(scroll);
        window->layoutIfNeeded();
        fingers = std::make_unique<Fingers>(*window);
    }

    // One finger from `from` to `to` in `steps` moves over `duration`; with
    // `hold`, the finger rests before lifting (no fling).
    void drag(gfx::Point from, gfx::Point to, int steps = 10, double duration = 0.16, bool hold = false) {
        fingers->down(1, from);
        for (int i = 1; i <= steps; ++i) {
            // Time passes before the move, not after it, so the moves are spread over the duration
            // and give the release a speed. With 150 points in 5 steps over 0.08 s, the finger
            // covers 30 points every 0.016 s, or 1875 points per second.
            advance(duration / steps);
            fingers->move(1, from + (to - from) * (double(i) / steps));
        }
        if (hold)
            advance(0.3);
        fingers->up(1, to);
        turn();
    }

    // Two fingers about `centre`, 100 points apart, spreading to `scale`
    // times that distance.
    void pinch(gfx::Point centre, double scale, int steps = 10) {
        // Finger positions at progress t from 0 to 1. For scale 2 the half distance grows from 50
        // through 75 at t = 0.5 to 100, so the fingers end 200 points apart, twice the starting
        // 100.
        auto at = [&](double t) {
            double half = 50 * (1 + (scale - 1) * t);
            return std::pair{centre - gfx::Point{half, 0}, centre + gfx::Point{half, 0}};
        };
        auto [a, b] = at(0);
        // Both fingers go into one send, so neither moves ahead of the other and the midpoint
        // stays at `centre`.
        fingers->send({{1, ui::Touch::Phase::Began, a}, {2, ui::Touch::Phase::Began, b}});
        for (int i = 1; i <= steps; ++i) {
            advance(0.02);
            std::tie(a, b) = at(double(i) / steps);
            fingers->send({{1, ui::Touch::Phase::Moved, a}, {2, ui::Touch::Phase::Moved, b}});
        }
        fingers->send({{1, ui::Touch::Phase::Ended, a}, {2, ui::Touch::Phase::Ended, b}});
        turn();
    }

    // Lets time pass in tenths of a second so that movements can run out. Rounding in the sum of
    // tenths may add one more step, so use it to reach a state of rest and not to hit an exact
    // moment.
    void settle(double seconds = 5) {
        for (double t = 0; t < seconds; t += 0.1)
            advance(0.1);
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ScrollView> scroll;
    std::shared_ptr<Recorder> recorder;
    // Built from *window and declared after it. Members are destroyed in reverse order, so this
    // goes before the window does.
    std::unique_ptr<Fingers> fingers;
};

TEST_F(ScrollViews, OffsetLimitsFollowContentSizeInsetsAndBounds) {
    struct Case {
        gfx::Size content;
        gfx::EdgeInsets inset;
        gfx::Point minimum, maximum;
    };
    // Insets are given as top, left, bottom, right. The minimum is (-left, -top); the maximum is
    // content plus right or bottom inset minus view size. In the second row that gives x = 300 +
    // 40 - 300 = 40 and y = 2000 + 30 - 400 = 1630. In the third row the sum falls below the
    // minimum, which then serves as the maximum too.
    const Case cases[] = {
        {{300, 2000}, {}, {0, 0}, {0, 1600}},
        {{300, 2000}, {10, 20, 30, 40}, {-20, -10}, {40, 1630}},
        // Content smaller than the view rests at the top-left inset.
        {{100, 100}, {5, 6, 0, 0}, {-6, -5}, {-6, -5}},
        {{900, 400}, {0, 20, 0, 20}, {-20, 0}, {620, 0}},
    };
    for (const auto& c : cases) {
        scroll->setContentSize(c.content);
        scroll->setContentInset(c.inset);
        EXPECT_EQ(scroll->minimumContentOffset(), c.minimum);
        EXPECT_EQ(scroll->maximumContentOffset(), c.maximum);
    }
}

TEST_F(ScrollViews, ContentOffsetIsTheBoundsOriginAndMovesSubviews) {
    auto child = ui::make<ui::View>(gfx::Rect{0, 500, 50, 50});
    scroll->addSubview(child);
    scroll->setContentOffset({0, 450});
    // The parentheses around the braced value keep its comma from splitting the macro's arguments.
    EXPECT_EQ(scroll->bounds().origin, (gfx::Point{0, 450}));
    // Converting to nullptr gives window coordinates: the child at 500 in the content appears at
    // 500 - 450 = 50.
    EXPECT_EQ(child->convert(gfx::Point{}, nullptr), (gfx::Point{0, 50}));
    EXPECT_EQ(recorder->didScroll, 1);
    // Setting the same offset again reports nothing.
    scroll->setContentOffset({0, 450});
    EXPECT_EQ(recorder->didScroll, 1);
}

TEST_F(ScrollViews, DragMovesTheContentWithTheFingerAndStopsWithoutFling) {
    fingers->down(1, {150, 300});
    EXPECT_TRUE(scroll->isTracking());
    // A finger that is down but has not moved counts as tracking; dragging needs movement.
    EXPECT_FALSE(scroll->isDragging());
    gfx::Point finger{150, 300};
    // Offsets after each move. The comparison below begins with the third entry, which leaves out
    // the first moves, where the drag is still being recognised.
    std::vector<double> offsets;
    for (int i = 0; i < 10; ++i) {
        advance(0.016);
        finger.y -= 15;
        fingers->move(1, finger);
        offsets.push_back(scroll->contentOffset().y);
    }
    EXPECT_TRUE(scroll->isDragging());
    // Once dragging, the content follows the finger exactly.
    for (size_t i = 2; i < offsets.size(); ++i)
        EXPECT_DOUBLE_EQ(offsets[i] - offsets[i - 1], 15.0);
    advance(0.3); // rest before lifting
    fingers->up(1, finger);
    EXPECT_FALSE(scroll->isTracking());
    EXPECT_FALSE(scroll->isDragging());
    EXPECT_FALSE(scroll->isDecelerating());
    // With no speed left at the lift there is no deceleration, so no "didEndDecelerating" follows.
    EXPECT_EQ(recorder->calls, (Calls{"willBeginDragging", "willEndDragging", "didEndDragging"}));
    EXPECT_EQ(recorder->releaseVelocity, (gfx::Point{0, 0}));
}

TEST_F(ScrollViews, FlingDeceleratesOnTheClockToTheTarget) {
    // A finger moving up at 1875 points per second, lifted without a rest, so the content should
    // run on towards larger offsets.
    drag({150, 380}, {150, 230}, 5, 0.08);
    EXPECT_EQ(recorder->calls, (Calls{"willBeginDragging", "willEndDragging", "didEndDragging decelerate"}));
    EXPECT_TRUE(scroll->isDecelerating());
    EXPECT_GT(recorder->releaseVelocity.y, 500);
    EXPECT_EQ(recorder->releaseVelocity.x, 0);
    double released = scroll->contentOffset().y;
    EXPECT_GT(recorder->proposedTarget.y, released);

    // Each frame moves less than the one before; nothing moves without time.
    std::vector<double> steps;
    double last = released;
    // Twenty frames cover a third of a second, during which the content must still be moving. The
    // small tolerance below allows for rounding when two steps are nearly equal.
    for (int frame = 0; frame < 20; ++frame) {
        advance(1.0 / 60);
        steps.push_back(scroll->contentOffset().y - last);
        last = scroll->contentOffset().y;
    }
    for (size_t i = 1; i < steps.size(); ++i) {
        EXPECT_GT(steps[i - 1], 0);
        EXPECT_LE(steps[i], steps[i - 1] + 1e-9);
    }
    settle(10);
    EXPECT_FALSE(scroll->isDecelerating());
    // The target announced at the lift is a promise: with no redirect, the content must stop
    // exactly there.
    EXPECT_EQ(scroll->contentOffset(), recorder->proposedTarget);
    EXPECT_EQ(recorder->calls.back(), "didEndDecelerating");

    // A faster fling from the same place goes further.
    scroll->setContentOffset({0, 0});
    // Kept before the next drag overwrites proposedTarget. That drag covers the same 150 points in
    // half the time, so it leaves at 3750 points per second.
    double slowTarget = recorder->proposedTarget.y;
    advance(1);
    drag({150, 380}, {150, 230}, 5, 0.04);
    EXPECT_GT(recorder->proposedTarget.y, slowTarget);
}

TEST_F(ScrollViews, DelegateMayRedirectTheRestingOffset) {
    // 777 lies within the limits of 0 and 1600, so it must be reached unchanged.
    recorder->redirect = gfx::Point{0, 777};
    drag({150, 380}, {150, 230}, 5, 0.08);
    settle(10);
    EXPECT_EQ(scroll->contentOffset(), (gfx::Point{0, 777}));
    // A target past the end is kept inside the content.
    recorder->redirect = gfx::Point{0, 99999};
    advance(1);
    drag({150, 380}, {150, 230}, 5, 0.08);
    settle(10);
    EXPECT_EQ(scroll->contentOffset(), scroll->maximumContentOffset());
}

TEST_F(ScrollViews, PullingPastAnEdgeRubberBandsAndSpringsBack) {
    for (bool bounces : {true, false}) {
        SCOPED_TRACE(bounces);
        scroll->setBounces(bounces);
        scroll->setContentOffset({0, 0});
        // Cleared for each pass, so the last entry checked below can't come from the pass before.
        recorder->calls.clear();
        fingers->down(1, {150, 100});
        // Starts at the edge itself. Without bouncing the offset must not go below it, so it is
        // still 0 at the end.
        double lowest = 0;
        for (int i = 1; i <= 20; ++i) {
            advance(0.016);
            // The finger pulls down 200 points in all, which pushes the offset below zero. The
            // bounds checked below, -20 and -180, ask for clear movement that still lags behind
            // the finger.
            fingers->move(1, {150, 100 + 10.0 * i});
            lowest = std::min(lowest, scroll->contentOffset().y);
        }
        if (bounces) {
            // Past the edge, but by less than the finger travelled.
            EXPECT_LT(lowest, -20);
            EXPECT_GT(lowest, -180);
        } else {
            EXPECT_EQ(lowest, 0);
        }
        // The rest removes the release speed, so the way back to zero comes from the spring and
        // not from a fling.
        advance(0.3);
        fingers->up(1, {150, 300});
        settle(3);
        EXPECT_EQ(scroll->contentOffset(), (gfx::Point{0, 0}));
        EXPECT_FALSE(scroll->isDecelerating());
        if (bounces) {
            // The spring back counts as deceleration and reports its end in the same way.
            EXPECT_EQ(recorder->calls.back(), "didEndDecelerating");
        }
        advance(1);
    }
}

TEST_F(ScrollViews, PagingSettlesOnWholePagesOnePageAtATime) {
    // 1500 points of content in a 300-point view make five pages, 0 to 4, at offsets 0 to 1200.
    scroll->setContentSize({1500, 400});
    scroll->setPagingEnabled(true);
    struct Case {
        double startPage;
        double distance; // finger movement to the left
        double duration;
        bool hold;
        double page;
    };
    const Case cases[] = {
        {0, 100, 0.3, true, 0},                             // less than half, slowly: back
        {0, 200, 0.3, true, 1},                             // more than half: on
        {1, 60, 0.05, false, 2},                            // a short flick turns the page
        {2, -60, 0.05, false, 1}, {1, 280, 0.02, false, 2}, // a strong flick still turns one page only
        {4, 200, 0.05, false, 4},                           // no page after the last
    };
    for (const auto& c : cases) {
        // Names the failing row: starting at page 1 with a distance of 60 shows as 1060.
        SCOPED_TRACE(c.startPage * 1000 + c.distance);
        scroll->setContentOffset({c.startPage * 300, 0});
        advance(1);
        // Starts near the edge that the finger moves away from, so the longest drag stays inside
        // the view: 295 - 280 = 15.
        double x0 = c.distance > 0 ? 295 : 5;
        drag({x0, 200}, {x0 - c.distance, 200}, 6, c.duration, c.hold);
        settle(2);
        EXPECT_EQ(scroll->contentOffset(), (gfx::Point{c.page * 300, 0}));
        EXPECT_FALSE(scroll->isDecelerating());
    }
}

TEST_F(ScrollViews, AnimatedOffsetEasesOverFramesThenReportsItsEnd) {
    // The second argument asks for animation. The offset is then changed by the clock and not by
    // this call.
    scroll->setContentOffset({0, 600}, true);
    EXPECT_EQ(scroll->contentOffset(), (gfx::Point{0, 0})); // nothing before time passes
    advance(0.1);
    double middle = scroll->contentOffset().y;
    EXPECT_GT(middle, 0);
    EXPECT_LT(middle, 600);
    // The end must not be reported while the content is still on its way.
    EXPECT_TRUE(recorder->calls.empty());
    advance(0.5);
    EXPECT_EQ(scroll->contentOffset(), (gfx::Point{0, 600}));
    EXPECT_EQ(recorder->calls, Calls{"didEndScrollingAnimation"});
    // At least three reports show that the content passed through points in between and did not
    // jump to 600.
    EXPECT_GE(recorder->didScroll, 3);
    // Unanimated: at once; an interrupted animation does not report an end.
    scroll->setContentOffset({0, 100}, true);
    advance(0.05);
    // Replaces the running animation. After another second the offset is still 50 and the list of
    // calls has not grown, so the old animation neither writes nor reports any more.
    scroll->setContentOffset({0, 50});
    advance(1);
    EXPECT_EQ(scroll->contentOffset(), (gfx::Point{0, 50}));
    EXPECT_EQ(recorder->calls, Calls{"didEndScrollingAnimation"});
}

TEST_F(ScrollViews, PinchZoomsAboutItsCentreWithinTheScaleLimits) {
    auto content = ui::make<ui::View>(gfx::Rect{0, 0, 300, 400});
    scroll->addSubview(content);
    scroll->setContentSize({300, 400});
    // The delegate has to name the view before the pinch, since zooming acts on what
    // viewForZooming returns.
    recorder->zoomed = content.get();
    scroll->setMinimumZoomScale(0.5);
    scroll->setMaximumZoomScale(3);

    gfx::Point centre{100, 150};
    // The content point under the pinch centre, in the content's own coordinates. It is compared
    // again after zooming, when the same window point must map back to it.
    gfx::Point held = content->convertFrom(centre, nullptr);
    pinch(centre, 2);
    EXPECT_NEAR(scroll->zoomScale(), 2, 0.01);
    EXPECT_GT(recorder->didZoom, 0);
    // The content size grows with the scale: 300 by 400 at scale 2 becomes 600 by 800. The
    // tolerance matches the one allowed for the scale.
    EXPECT_NEAR(scroll->contentSize().width, 600, 2);
    EXPECT_NEAR(scroll->contentSize().height, 800, 2);
    // The content point that was under the fingers still is.
    gfx::Point now = content->convertFrom(centre, nullptr);
    EXPECT_NEAR(now.x, held.x, 0.5);
    EXPECT_NEAR(now.y, held.y, 0.5);

    advance(1);
    // Pinches multiply the current scale: 2 times 4 would be 8, so the maximum of 3 applies. The
    // next pinch asks for 3 times 0.1 = 0.3 and stops at the minimum of 0.5.
    pinch(centre, 4);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 3);
    advance(1);
    pinch({150, 200}, 0.1);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 0.5);
    // At scale 0.5 the content is 150 by 200, smaller than the view, so the only offset left is
    // the minimum.
    EXPECT_EQ(scroll->contentOffset(), scroll->minimumContentOffset());
}

TEST_F(ScrollViews, SetZoomScaleKeepsTheMiddleAndClamps) {
    auto content = ui::make<ui::View>(gfx::Rect{0, 0, 600, 800});
    scroll->addSubview(content);
    scroll->setContentSize({600, 800});
    recorder->zoomed = content.get();
    scroll->setMaximumZoomScale(4);
    scroll->setContentOffset({100, 100});
    // The view's middle is window point (150, 200). With the offset at (100, 100) it shows content
    // point (250, 300). At scale 2 that point lies at (500, 600), so the offset must become (350,
    // 400), well within the limits.
    gfx::Point middle = content->convertFrom(gfx::Point{150, 200}, nullptr);

    scroll->setZoomScale(2);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);
    gfx::Point after = content->convertFrom(gfx::Point{150, 200}, nullptr);
    EXPECT_NEAR(after.x, middle.x, 1e-6);
    EXPECT_NEAR(after.y, middle.y, 1e-6);

    // The request for 9 is clamped to 4, so the animation runs from 2 to 4 and midway values lie
    // between them.
    scroll->setZoomScale(9, true);
    advance(0.1);
    EXPECT_GT(scroll->zoomScale(), 2);
    EXPECT_LT(scroll->zoomScale(), 4);
    advance(0.5);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 4);

    // Without a view to zoom nothing changes.
    recorder->zoomed = nullptr;
    scroll->setZoomScale(1);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 4);
}

TEST_F(ScrollViews, ZoomToARectangleCentresItWithinTheLimits) {
    // A square view makes the fit easy to follow: the scale is 300 divided by the rectangle's
    // longer side, then clamped to 0.5 and 4.
    scroll->setFrame({0, 0, 300, 300});
    auto content = ui::make<ui::View>(gfx::Rect{0, 0, 1000, 1000});
    scroll->addSubview(content);
    scroll->setContentSize({1000, 1000});
    recorder->zoomed = content.get();
    scroll->setMinimumZoomScale(0.5);
    scroll->setMaximumZoomScale(4);
    struct Case {
        gfx::Rect rect;
        double scale;
        gfx::Point offset;
    };
    // The offset is the rectangle's centre times the scale, minus half the view, kept within the
    // content. For (100, 100, 150, 75) the scale is the smaller of 2 and 4, and y = 137.5 * 2 -
    // 150 = 125. In the last row 1000 * 0.5 - 150 = 350 exceeds the limit of 500 - 300 = 200.
    for (const auto& [rect, scale, offset] : std::vector<Case>{
             {{0, 0, 300, 300}, 1, {0, 0}},
             {{100, 100, 150, 150}, 2, {200, 200}},
             {{100, 100, 150, 75}, 2, {200, 125}},    // the shorter fit wins
             {{900, 900, 100, 100}, 3, {2700, 2700}}, // at the far corner
             {{500, 500, 10, 10}, 4, {1870, 1870}},   // clamped to the maximum
             {{0, 0, 10, 10}, 4, {0, 0}},             // clamped, and the offset to the content
             {{0, 0, 1000, 1000}, 0.5, {100, 100}},   // clamped to the minimum
             {{0, 0, 2000, 2000}, 0.5, {200, 200}},   // the centre lies beyond the content
         }) {
        scroll->zoom(rect, false);
        EXPECT_DOUBLE_EQ(scroll->zoomScale(), scale) << rect.x() << "," << rect.y() << " " << rect.width();
        EXPECT_NEAR(scroll->contentOffset().x, offset.x, 1e-6)
            << rect.x() << "," << rect.y() << " " << rect.width();
        EXPECT_NEAR(scroll->contentOffset().y, offset.y, 1e-6)
            << rect.x() << "," << rect.y() << " " << rect.width();
    }
    // Eight rows with one begin and one end each. Neighbouring rows with equal scales, such as the
    // two at 4, report both as well.
    EXPECT_EQ(recorder->zooms.size(), 16u);
    EXPECT_EQ(recorder->zooms[0], "willBegin");
    EXPECT_EQ(recorder->zooms[1], "didEnd " + std::to_string(1.0));
}

TEST_F(ScrollViews, AnimatedZoomToARectangleEndsOnTheClockOnce) {
    scroll->setFrame({0, 0, 300, 300});
    auto content = ui::make<ui::View>(gfx::Rect{0, 0, 1000, 1000});
    scroll->addSubview(content);
    scroll->setContentSize({1000, 1000});
    recorder->zoomed = content.get();
    scroll->setMaximumZoomScale(4);

    scroll->zoom({100, 100, 150, 150}, true);
    // The begin is reported at once, before the clock moves; the end waits for the animation.
    EXPECT_EQ(recorder->zooms, Calls{"willBegin"});
    advance(0.1);
    EXPECT_GT(scroll->zoomScale(), 1);
    EXPECT_LT(scroll->zoomScale(), 2);
    EXPECT_EQ(recorder->zooms.size(), 1u);
    advance(1);
    EXPECT_DOUBLE_EQ(scroll->zoomScale(), 2);
    EXPECT_NEAR(scroll->contentOffset().x, 200, 1e-6);
    EXPECT_NEAR(scroll->contentOffset().y, 200, 1e-6);
    // A further second shows that the end is not reported twice.
    advance(1);
    EXPECT_EQ(recorder->zooms, (Calls{"willBegin", "didEnd " + std::to_string(2.0)}));
    // A pinch reports its begin and end too.
    recorder->zooms.clear();
    pinch({150, 150}, 1.5);
    ASSERT_EQ(recorder->zooms.size(), 2u);
    EXPECT_EQ(recorder->zooms[0], "willBegin");
    // Searching backwards from position 0 can match only at the start, so this tests the prefix.
    // The number is left out because a pinch need not end on an exact scale.
    EXPECT_EQ(recorder->zooms[1].rfind("didEnd ", 0), 0u);
}

TEST_F(ScrollViews, ContentTouchesAreDelayedAndDragsCancelThem) {
    auto content = ui::make<TouchLog>();
    content->setFrame({0, 0, 300, 2000});
    scroll->addSubview(content);

    struct Case {
        bool delays;
        bool cancels;
        bool isDrag;
        Calls log;
    };
    // A delayed tap reaches the content late, at the lift, as a full pair. A delayed drag never
    // reaches it. Without the delay the content hears the touch at once, and then a recognised
    // drag either cancels it or, when cancelling is off, lets it run to its normal end.
    const Case cases[] = {
        {true, true, false, {"began", "ended"}},
        {true, true, true, {}},
        {false, true, true, {"began", "moved", "cancelled"}},
        {false, false, true, {"began", "moved", "ended"}},
    };
    for (const auto& c : cases) {
        // The three flags as digits, so a delayed tap with cancelling on shows as 110.
        SCOPED_TRACE(std::to_string(c.delays) + std::to_string(c.cancels) + std::to_string(c.isDrag));
        content->log.clear();
        scroll->setDelaysContentTouches(c.delays);
        scroll->setCanCancelContentTouches(c.cancels);
        if (c.isDrag) {
            drag({150, 300}, {150, 200}, 10, 0.1, true);
        } else {
            fingers->down(1, {150, 300});
            advance(0.05);
            EXPECT_TRUE(content->log.empty()); // held back while a drag may start
            fingers->up(1, {150, 300});
        }
        EXPECT_EQ(content->log, c.log);
        settle(1);
    }
}

TEST_F(ScrollViews, ScrollEnabledOffStopsDraggingButNotProgrammaticOffsets) {
    scroll->setScrollEnabled(false);
    drag({150, 300}, {150, 100}, 10, 0.2, true);
    EXPECT_EQ(scroll->contentOffset(), (gfx::Point{0, 0}));
    // The wheel counts as user scrolling and is blocked along with the finger.
    window->sendScroll({150, 300}, {0, 50});
    EXPECT_EQ(scroll->contentOffset(), (gfx::Point{0, 0}));
    scroll->setContentOffset({0, 80});
    EXPECT_EQ(scroll->contentOffset(), (gfx::Point{0, 80}));
}

TEST_F(ScrollViews, WheelScrollsWithinTheLimits) {
    window->sendScroll({150, 300}, {0, 120});
    EXPECT_EQ(scroll->contentOffset(), (gfx::Point{0, 120}));
    // 120 - 500 would be -380. The wheel stops at the edge straight away, with no rubber band, so
    // no time has to pass before the check.
    window->sendScroll({150, 300}, {0, -500});
    EXPECT_EQ(scroll->contentOffset(), (gfx::Point{0, 0}));
    window->sendScroll({150, 300}, {0, 99999});
    EXPECT_EQ(scroll->contentOffset(), scroll->maximumContentOffset());
    // Sideways wheel on vertical content does nothing.
    window->sendScroll({150, 300}, {40, 0});
    EXPECT_EQ(scroll->contentOffset().x, 0);
}

TEST_F(ScrollViews, InnerSidewaysScrollViewLeavesVerticalMovementToTheOuter) {
    // The row's content is wider than its frame but no taller, so it can move only sideways, while
    // the list around it can move only up and down.
    auto row = ui::make<ui::ScrollView>(gfx::Rect{0, 100, 300, 100});
    row->setContentSize({1200, 100});
    scroll->addSubview(row);
    window->layoutIfNeeded();

    // Sideways: only the row moves.
    drag({250, 150}, {50, 150}, 10, 0.2, true);
    // The finger travels 200 points; the looser bound leaves room for what recognising the drag
    // uses up.
    EXPECT_GT(row->contentOffset().x, 150);
    EXPECT_EQ(scroll->contentOffset(), (gfx::Point{0, 0}));
    // Up and down over the row: only the list moves.
    double rowX = row->contentOffset().x;
    advance(1);
    // Starts inside the row, which covers y from 100 to 200, so the row has the first chance to
    // take the drag and must leave it to the list.
    drag({150, 190}, {150, 40}, 10, 0.2, true);
    EXPECT_EQ(row->contentOffset().x, rowX);
    EXPECT_GT(scroll->contentOffset().y, 100);
    // The wheel: vertical over the row reaches the list, sideways the row.
    double listY = scroll->contentOffset().y;
    // The row's bounds begin at its content offset, so adding 10 gives a point 10 inside its
    // visible left edge. Converting to the window allows for the scrolled list: at a list offset
    // of 140 the point is (10, 10).
    gfx::Point overRow = row->convert(gfx::Point{row->contentOffset().x + 10, 50}, nullptr);
    window->sendScroll(overRow, {0, 30});
    EXPECT_EQ(scroll->contentOffset().y, listY + 30);
    EXPECT_EQ(row->contentOffset().x, rowX);
    // The list has moved 30 since overRow was worked out, so the point now lies 80 down the row's
    // height of 100 and still hits it.
    window->sendScroll(overRow, {-30, 0});
    EXPECT_EQ(row->contentOffset().x, rowX - 30);
}

TEST_F(ScrollViews, IndicatorsShowWhileMovingAndFadeAfterwards) {
    auto& bar = *scroll->verticalScrollIndicator();
    EXPECT_EQ(bar.opacity(), 0);
    fingers->down(1, {150, 390});
    for (int i = 1; i <= 10; ++i) {
        advance(0.016);
        fingers->move(1, {150, 390 - 20.0 * i});
    }
    EXPECT_EQ(bar.opacity(), 1);
    // Along the right edge of the visible area, as long as the visible share.
    gfx::Rect visible = scroll->bounds();
    EXPECT_GT(bar.frame().minX(), visible.maxX() - 10);
    EXPECT_LE(bar.frame().maxX(), visible.maxX());
    // The visible share is 400 of 2000, one fifth, so the bar is 80 points long.
    EXPECT_NEAR(bar.frame().height(), 400.0 * 400.0 / 2000.0, 1e-9);
    EXPECT_EQ(scroll->horizontalScrollIndicator()->opacity(), 0); // nothing to show sideways
    // Resting before the lift avoids a fling, so the bar's fading is measured from the lift
    // itself.
    advance(0.3);
    fingers->up(1, {150, 190});
    advance(0.3);
    EXPECT_EQ(bar.opacity(), 1); // held a moment
    settle(1);
    EXPECT_EQ(bar.opacity(), 0);

    // At the end of the content the bar reaches the bottom.
    scroll->setShowsVerticalScrollIndicator(true);
    window->sendScroll({150, 300}, {0, 99999});
    EXPECT_EQ(bar.opacity(), 1);
    // The bar stops 3 points short of the bottom edge.
    EXPECT_NEAR(bar.frame().maxY(), scroll->bounds().maxY() - 3, 1e-9);
    scroll->setShowsVerticalScrollIndicator(false);
    // Turning the indicator off hides it without waiting for the fade.
    EXPECT_EQ(bar.opacity(), 0);
}

TEST_F(ScrollViews, TouchingDeceleratingContentStopsIt) {
    drag({150, 380}, {150, 230}, 5, 0.08);
    advance(0.1);
    // Stops the test here if the fling is already over, since catching resting content would prove
    // nothing.
    ASSERT_TRUE(scroll->isDecelerating());
    fingers->down(1, {150, 300});
    EXPECT_FALSE(scroll->isDecelerating());
    double caught = scroll->contentOffset().y;
    advance(0.5);
    // The finger still rests on the content, and the cut-off deceleration must not resume under
    // it.
    EXPECT_EQ(scroll->contentOffset().y, caught);
    fingers->up(1, {150, 300});
}
