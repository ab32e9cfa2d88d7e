/*
 * Puts synthetic fingers on a 390 by 844 window and checks which states the recognisers report and
 * which touch calls the views receive. The fixture lays one logging view over the whole window; a
 * test attaches recognisers to it, or to a view added above it, then moves fingers and advances
 * the clock between events. Results come from two records that are compared with expected lists:
 * states collected by recogniser actions, and strings logged by the touched view. Recorders have
 * to be attached before the gesture starts, and both records grow until a test clears them.
 */
#include "support/UiTest.h"

#include <ui/Event.h>
#include <ui/GestureRecognizerDelegate.h>
#include <ui/LongPressGestureRecognizer.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/PinchGestureRecognizer.h>
#include <ui/RotationGestureRecognizer.h>
#include <ui/ScreenEdgePanGestureRecognizer.h>
#include <ui/TapGestureRecognizer.h>
#include <ui/TouchDelayGestureRecognizer.h>
#include <ui/View.h>
#include <ui/Window.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>

namespace {

using State = ui::GestureRecognizer::State;

// Records the touch calls it receives, as "began 1", "ended 1", ...
class TouchView : public ui::View {
public:
    std::vector<std::string> log;

    void touchesBegan(const ui::TouchSet& t, const ui::Event&) override { record("began", t); }
    void touchesMoved(const ui::TouchSet& t, const ui::Event&) override { record("moved", t); }
    void touchesEnded(const ui::TouchSet& t, const ui::Event&) override { record("ended", t); }
    void touchesCancelled(const ui::TouchSet& t, const ui::Event&) override { record("cancelled", t); }

private:
    // The number is the size of the set in one call, not the count of fingers down. Two fingers
    // landing in separate events log "began 1" twice, while two lifted in one event log "ended 2".
    void record(const char* what, const ui::TouchSet& touches) {
        log.push_back(std::string(what) + " " + std::to_string(touches.size()));
    }
};

// Collects the states a recogniser reports through its action.
std::shared_ptr<std::vector<State>> recordStates(ui::GestureRecognizer& recognizer) {
    // The action and the test share ownership of the list, so it stays valid whichever of them
    // goes away first.
    auto states = std::make_shared<std::vector<State>>();
    // The state is read while the action runs, so Recognized stays in the list even after the
    // recogniser has gone back to Possible. A state that triggers no action leaves no entry, which
    // is why failure is checked through state() instead.
    recognizer.addTarget([states](ui::GestureRecognizer& r) { states->push_back(r.state()); });
    return states;
}

// Says yes for any pair, whichever recogniser asks.
class Simultaneous : public ui::GestureRecognizerDelegate {
public:
    bool gestureRecognizerShouldRecognizeSimultaneously(ui::GestureRecognizer&,
                                                        ui::GestureRecognizer&) override {
        return true;
    }
};

// Two switches that a test can flip between gestures. Both start open, so a new gatekeeper changes
// nothing until one is closed.
class Gatekeeper : public ui::GestureRecognizerDelegate {
public:
    bool begin{true};
    bool receive{true};
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer&) override { return begin; }
    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch&) override {
        return receive;
    }
};

} // namespace

// The fingers are built on the window by reference. They are declared after it, so they are
// destroyed before it.
class Gestures : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = ui::make<ui::Window>(gfx::Rect{0, 0, 390, 844}, 3.0);
        view = ui::make<TouchView>();
        // Covering the window means a touch at any point inside it lands here, unless a test puts
        // another view on top.
        view->setFrame({0, 0, 390, 844});
        window->addSubview(view);
        fingers = std::make_unique<Fingers>(*window);
    }

    // One finger from `from` to `to` in `steps` moves, `stepTime` apart.
    void drag(gfx::Point from, gfx::Point to, int steps = 10, double stepTime = 0.016) {
        // Positions are computed from the start point, not added up, so the last move lands on the
        // end point and the lift adds no travel. From y 100 to 130 in 3 steps gives 110, 120 and
        // 130. The cast matters: integer division would leave the finger at the start until the
        // last step.
        fingers->down(1, from);
        for (int i = 1; i <= steps; ++i) {
            advance(stepTime);
            fingers->move(1, from + (to - from) * (double(i) / steps));
        }
        fingers->up(1, to);
    }

    // Takes 0.05 s of test time and reuses finger 1, which therefore has to be up before the call.
    void tap(gfx::Point p) {
        fingers->down(1, p);
        advance(0.05);
        fingers->up(1, p);
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<TouchView> view;
    std::unique_ptr<Fingers> fingers;
};

TEST_F(Gestures, TapRecognisesOnLiftAndCancelsTheViewsTouch) {
    auto tapper = ui::make<ui::TapGestureRecognizer>();
    auto states = recordStates(*tapper);
    view->addGestureRecognizer(tapper);
    tap({100, 100});
    EXPECT_EQ(*states, std::vector<State>{State::Recognized});
    EXPECT_EQ(tapper->location(view.get()), (gfx::Point{100, 100}));
    // The lift was held back until the tap decided, then became a cancel.
    EXPECT_EQ(view->log, (std::vector<std::string>{"began 1", "cancelled 1"}));
    EXPECT_EQ(tapper->state(), State::Possible); // reset for the next gesture

    view->log.clear();
    // With cancelling off the tap still recognises, but the view now gets the real end of its
    // touch.
    tapper->setCancelsTouchesInView(false);
    advance(1);
    tap({100, 100});
    // The list was not cleared, so the two entries are one from each tap so far.
    EXPECT_EQ(states->size(), 2u);
    EXPECT_EQ(view->log, (std::vector<std::string>{"began 1", "ended 1"}));

    // Moving too far is not a tap.
    advance(1);
    // Three moves of 10 points take the finger 30 points away, and the count stays at the two
    // earlier taps.
    drag({100, 100}, {100, 130}, 3);
    EXPECT_EQ(states->size(), 2u);
}

TEST_F(Gestures, SingleTapWaitsForTheDoubleTapToFail) {
    auto single = ui::make<ui::TapGestureRecognizer>();
    auto twice = ui::make<ui::TapGestureRecognizer>();
    twice->setNumberOfTapsRequired(2);
    // The direction matters: the single tap is the one that waits, and the double tap is not held
    // up by it.
    single->requireToFail(twice);
    auto singles = recordStates(*single);
    auto doubles = recordStates(*twice);
    view->addGestureRecognizer(single);
    view->addGestureRecognizer(twice);

    tap({50, 50});
    EXPECT_TRUE(singles->empty()); // waiting for the double tap to give up
    // The two waits bracket the double tap's patience: 0.2 s after the lift it is still hoping for
    // a second tap, and by 0.4 s it has given up and released the single tap.
    advance(0.2);
    EXPECT_TRUE(singles->empty());
    advance(0.2);
    EXPECT_EQ(*singles, std::vector<State>{State::Recognized});
    EXPECT_TRUE(doubles->empty());

    advance(1);
    tap({50, 50});
    advance(0.1);
    // Comes 0.1 s after the first lift and 2 points to the side, close enough in time and place to
    // complete the double tap.
    tap({52, 50});
    EXPECT_EQ(*doubles, std::vector<State>{State::Recognized});
    // Waits long enough for a single tap that was merely held back to show up. The one entry is
    // from the first half of the test.
    advance(1);
    EXPECT_EQ(singles->size(), 1u);
}

TEST_F(Gestures, LongPressBeginsAfterTheDurationAndFollowsTheFinger) {
    auto press = ui::make<ui::LongPressGestureRecognizer>();
    auto states = recordStates(*press);
    view->addGestureRecognizer(press);

    fingers->down(1, {100, 100});
    advance(0.4);
    EXPECT_TRUE(states->empty());
    // No touch event arrives here. The press begins from the clock alone, once 0.4 + 0.1 = 0.5 s
    // have passed.
    advance(0.1);
    EXPECT_EQ(*states, std::vector<State>{State::Began});
    // Once the press has begun, moving 50 points is reported as a change. Before that, the 20
    // points moved further down are enough to fail it.
    fingers->move(1, {150, 100});
    fingers->up(1, {150, 100});
    EXPECT_EQ(*states, (std::vector<State>{State::Began, State::Changed, State::Ended}));
    EXPECT_EQ(press->location(nullptr), (gfx::Point{150, 100}));

    // Lifting early or wandering off fails it.
    states->clear();
    fingers->down(1, {100, 100});
    advance(0.3);
    fingers->up(1, {100, 100});
    // A new finger goes down at once, moves 20 points and then stays for a full second, so it is
    // the movement and not a short hold that fails the press.
    fingers->down(2, {100, 100});
    fingers->move(2, {100, 120});
    advance(1);
    fingers->up(2, {100, 120});
    EXPECT_TRUE(states->empty());
}

TEST_F(Gestures, PanReportsTranslationAndVelocityInViewSpace) {
    auto scaled = ui::make<ui::View>(gfx::Rect{0, 0, 200, 200});
    // One point of this view covers two points of the window, so distances and speeds read in its
    // space are half as large.
    scaled->setTransform(gfx::AffineTransform::scale(2, 2));
    window->addSubview(scaled);
    auto pan = ui::make<ui::PanGestureRecognizer>();
    auto states = recordStates(*pan);
    std::vector<gfx::Point> translations;
    // Runs with each action, so the first entry is the translation at the moment the pan begins.
    // It is 20, the full travel after two moves of 10, with nothing subtracted for the distance
    // needed to start.
    pan->addTarget([&](ui::GestureRecognizer&) { translations.push_back(pan->translation(nullptr)); });
    scaled->addGestureRecognizer(pan);

    fingers->down(1, {100, 100});
    // Ten moves of 10 points, 0.01 s apart: 100 points at 1000 points per second in the window,
    // which is 50 points at 500 in the scaled view.
    for (int i = 1; i <= 10; ++i) {
        advance(0.01);
        fingers->move(1, {100.0 + 10 * i, 100});
    }
    EXPECT_EQ(states->front(), State::Began);
    EXPECT_EQ(pan->translation(nullptr), (gfx::Point{100, 0}));
    EXPECT_EQ(pan->translation(scaled.get()), (gfx::Point{50, 0})); // the view is drawn twice as big
    EXPECT_NEAR(pan->velocity(nullptr).x, 1000, 1e-6);
    EXPECT_NEAR(pan->velocity(scaled.get()).x, 500, 1e-6);

    // Zeroing makes the finger's present place, x = 200, the new origin. The next move to 210
    // therefore reads 10 and not 110.
    pan->setTranslation({0, 0}, scaled.get());
    advance(0.01);
    fingers->move(1, {210, 100});
    EXPECT_EQ(pan->translation(nullptr), (gfx::Point{10, 0}));
    fingers->up(1, {210, 100});
    EXPECT_EQ(states->back(), State::Ended);
    // The translation never jumps by the hysteresis distance.
    EXPECT_EQ(translations.front().x, 20);
}

TEST_F(Gestures, TwoFingerPanIgnoresOneFinger) {
    auto pan = ui::make<ui::PanGestureRecognizer>();
    pan->setMinimumNumberOfTouches(2);
    pan->setMaximumNumberOfTouches(2);
    auto states = recordStates(*pan);
    view->addGestureRecognizer(pan);

    // One finger travels far enough for a pan but never makes up the minimum of two, so no action
    // runs and the recogniser is ready again after the lift.
    drag({100, 100}, {200, 200});
    EXPECT_TRUE(states->empty());
    EXPECT_EQ(pan->state(), State::Possible);

    // Both fingers go down in one event. The view has not enabled multiple touch, yet the
    // recogniser still follows the second finger.
    fingers->send({{1, ui::Touch::Phase::Began, {100, 100}}, {2, ui::Touch::Phase::Began, {150, 100}}});
    for (int i = 1; i <= 5; ++i) {
        advance(0.016);
        fingers->send({{1, ui::Touch::Phase::Moved, {100, 100.0 + 10 * i}},
                       {2, ui::Touch::Phase::Moved, {150, 100.0 + 10 * i}}});
    }
    EXPECT_EQ(states->front(), State::Began);
    // Both fingers moved 50 points down, and the translation is that shared 50, not the sum of
    // 100.
    EXPECT_EQ(pan->translation(nullptr), (gfx::Point{0, 50}));
    // Lifting one finger leaves fewer than two: the pan ends.
    fingers->up(2, {150, 150});
    EXPECT_EQ(states->back(), State::Ended);
    fingers->up(1, {100, 150});
}

TEST_F(Gestures, PanAndPinchRunTogetherOnlyWhenTheDelegateAllows) {
    // Each round builds its own view and recognisers, so the refused round leaves no state behind
    // for the allowed one.
    for (bool allow : {false, true}) {
        SCOPED_TRACE(allow);
        auto target = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
        window->addSubview(target);
        auto pan = ui::make<ui::PanGestureRecognizer>();
        auto pinch = ui::make<ui::PinchGestureRecognizer>();
        // Held by a local for the whole round, so the delegate outlives the gesture however the
        // recogniser refers to it.
        auto delegate = std::make_shared<Simultaneous>();
        if (allow)
            pinch->setDelegate(delegate);
        auto pans = recordStates(*pan);
        auto pinches = recordStates(*pinch);
        target->addGestureRecognizer(pan);
        target->addGestureRecognizer(pinch);

        // Both fingers move right while spreading apart.
        fingers->send({{1, ui::Touch::Phase::Began, {100, 300}}, {2, ui::Touch::Phase::Began, {200, 300}}});
        // Each step shifts both fingers 5 to the right and 6 apart, so finger 1 moves by -1 and
        // finger 2 by +11. After six steps they are at x = 94 and 266.
        for (int i = 1; i <= 6; ++i) {
            advance(0.016);
            fingers->send({{1, ui::Touch::Phase::Moved, {100.0 + 5 * i - 6 * i, 300}},
                           {2, ui::Touch::Phase::Moved, {200.0 + 5 * i + 6 * i, 300}}});
        }
        // Stops the test here if nothing was recorded, because front() on an empty vector is
        // undefined.
        ASSERT_FALSE(pinches->empty());
        EXPECT_EQ(pinches->front(), State::Began);
        // The span grew from 100 to 266 - 94 = 172, a scale of 1.72 measured from the first touch.
        EXPECT_NEAR(pinch->scale(), (100.0 + 12 * 6) / 100.0, 1e-9);
        if (allow) {
            ASSERT_FALSE(pans->empty());
            EXPECT_EQ(pans->front(), State::Began);
            // The midpoint went from 150 to (94 + 266) / 2 = 180, hence 30. The spreading cancels
            // out of the pan.
            EXPECT_EQ(pan->translation(nullptr), (gfx::Point{30, 0}));
        } else {
            EXPECT_TRUE(pans->empty());
            // Read while the fingers are still down, because a recogniser returns to Possible once
            // its gesture is over.
            EXPECT_EQ(pan->state(), State::Failed);
        }
        fingers->send({{1, ui::Touch::Phase::Ended, {70, 300}}, {2, ui::Touch::Phase::Ended, {266, 300}}});
        EXPECT_EQ(pinches->back(), State::Ended);
        target->removeFromSuperview();
    }
}

TEST_F(Gestures, TapRequiringPanToFailWaitsForIt) {
    auto pan = ui::make<ui::PanGestureRecognizer>();
    auto tapper = ui::make<ui::TapGestureRecognizer>();
    tapper->requireToFail(pan);
    std::vector<State> panStateAtTap;
    // Notes what the pan's state is at the very moment the tap's action runs, which shows the
    // order of the two decisions and not just their outcome.
    tapper->addTarget([&](ui::GestureRecognizer&) { panStateAtTap.push_back(pan->state()); });
    auto pans = recordStates(*pan);
    // The tap is attached first, so it hears the lift before the pan does.
    view->addGestureRecognizer(tapper);
    view->addGestureRecognizer(pan);

    fingers->down(1, {100, 100});
    advance(0.05);
    fingers->move(1, {105, 100}); // within both tolerances
    fingers->up(1, {105, 100});
    // Exactly one entry, and it is Failed: the tap heard the lift first but held its action until
    // the pan had given up.
    EXPECT_EQ(panStateAtTap, std::vector<State>{State::Failed});

    // A drag makes the pan recognise, and the tap never does.
    advance(1);
    drag({100, 100}, {160, 100}, 6);
    EXPECT_EQ(pans->front(), State::Began);
    EXPECT_EQ(panStateAtTap.size(), 1u);
}

TEST_F(Gestures, RotationAndScreenEdgePan) {
    auto rotation = ui::make<ui::RotationGestureRecognizer>();
    auto turns = recordStates(*rotation);
    view->addGestureRecognizer(rotation);
    gfx::Point center{200, 400};
    double radius = 50;
    // Puts the fingers at opposite ends of a 100 point line through the centre, with the sign
    // choosing the end. Turning the line changes neither span nor midpoint, so the movement is
    // pure rotation.
    auto at = [&](double angle, double sign) {
        return center + gfx::Point{std::cos(angle), std::sin(angle)} * (radius * sign);
    };
    fingers->send({{1, ui::Touch::Phase::Began, at(0, -1)}, {2, ui::Touch::Phase::Began, at(0, 1)}});
    const double step = std::numbers::pi / 36; // 5 degrees
    // Six steps of 5 degrees make 30, or pi / 6. The rotation checked below is that full angle,
    // with none of it lost to a starting threshold.
    for (int i = 1; i <= 6; ++i) {
        advance(0.016);
        fingers->send(
            {{1, ui::Touch::Phase::Moved, at(i * step, -1)}, {2, ui::Touch::Phase::Moved, at(i * step, 1)}});
    }
    EXPECT_EQ(turns->front(), State::Began);
    EXPECT_NEAR(rotation->rotation(), std::numbers::pi / 6, 1e-9);
    fingers->send(
        {{1, ui::Touch::Phase::Ended, at(6 * step, -1)}, {2, ui::Touch::Phase::Ended, at(6 * step, 1)}});
    EXPECT_EQ(turns->back(), State::Ended);
    // Keeps the rotation out of the second half, where the edge pan is tested on the same view.
    rotation->setEnabled(false);

    auto edge = ui::make<ui::ScreenEdgePanGestureRecognizer>();
    edge->setEdges(ui::ScreenEdgePanGestureRecognizer::Left);
    auto edges = recordStates(*edge);
    view->addGestureRecognizer(edge);
    advance(1);
    // Same length, direction and number of steps as the drag below; the start 100 points in from
    // the left edge is what keeps the edge pan silent.
    drag({100, 300}, {200, 300}, 5);
    EXPECT_TRUE(edges->empty());
    advance(1);
    drag({5, 300}, {105, 300}, 5);
    EXPECT_EQ(edges->front(), State::Began);
    EXPECT_EQ(edges->back(), State::Ended);
}

TEST_F(Gestures, DelegateDecidesWhatARecogniserSeesAndWhetherItBegins) {
    auto tapper = ui::make<ui::TapGestureRecognizer>();
    auto gate = std::make_shared<Gatekeeper>();
    tapper->setDelegate(gate);
    auto states = recordStates(*tapper);
    view->addGestureRecognizer(tapper);

    // The recogniser is denied the touch itself, so the view gets an ordinary began and ended
    // although cancelling is on by default.
    gate->receive = false;
    tap({10, 10});
    EXPECT_TRUE(states->empty());
    EXPECT_EQ(view->log, (std::vector<std::string>{"began 1", "ended 1"}));

    gate->receive = true;
    // Now the recogniser sees the touch but is refused when it wants to recognise. No action runs,
    // the view still gets its end and not a cancel, and the recogniser is reset.
    gate->begin = false;
    view->log.clear();
    advance(1);
    tap({10, 10});
    EXPECT_TRUE(states->empty());
    EXPECT_EQ(tapper->state(), State::Possible);
    EXPECT_EQ(view->log, (std::vector<std::string>{"began 1", "ended 1"}));

    gate->begin = true;
    advance(1);
    // With both switches open the same recogniser works, so the earlier refusals had no lasting
    // effect.
    tap({10, 10});
    EXPECT_EQ(*states, std::vector<State>{State::Recognized});
}

namespace {

// A stand-in for a scroll view: a pan moves the content, and a short delay
// keeps touches from the content until it is clear whether they drag.
class ScrollLike : public ui::View {
public:
    std::shared_ptr<ui::PanGestureRecognizer> pan;
    gfx::Point contentOffset;

protected:
    void initialize() override {
        View::initialize();
        addGestureRecognizer(ui::make<ui::TouchDelayGestureRecognizer>());
        // The offset is the negated translation: a finger moving up 100 gives a translation of
        // -100 and an offset of +100. It is overwritten and not added to, so a new drag counts
        // from zero again.
        pan = ui::make<ui::PanGestureRecognizer>(
            [this](ui::GestureRecognizer&) { contentOffset = gfx::Point{} - pan->translation(this); });
        addGestureRecognizer(pan);
    }
};

} // namespace

TEST_F(Gestures, ButtonInsideScrollViewGetsItsTapWhileADragScrolls) {
    auto scroll = ui::make<ScrollLike>();
    scroll->setFrame({0, 0, 390, 600});
    window->addSubview(scroll);
    auto button = ui::make<TouchView>();
    button->setFrame({100, 100, 100, 50});
    scroll->addSubview(button);

    // A quick tap reaches the button whole, as soon as the finger lifts.
    tap({150, 120});
    EXPECT_EQ(button->log, (std::vector<std::string>{"began 1", "ended 1"}));
    EXPECT_EQ(scroll->contentOffset, (gfx::Point{}));

    // A drag scrolls, and the button never hears of it.
    button->log.clear();
    advance(1);
    // Five moves of 20 points, 16 ms apart. The pan takes over before the delay runs out, so the
    // button is spared even a began and cancel pair.
    drag({150, 120}, {150, 20}, 5, 0.016);
    EXPECT_TRUE(button->log.empty());
    EXPECT_EQ(scroll->contentOffset, (gfx::Point{0, 100}));

    // A finger held still gets to the button, which loses it once it drags.
    advance(1);
    fingers->down(1, {150, 120});
    // The finger rests for longer than the delay, so the held-back touch is delivered by the clock
    // alone, with no new event.
    advance(0.2);
    EXPECT_EQ(button->log, (std::vector<std::string>{"began 1"}));
    // This 40 point move lets the pan recognise, which cancels the touch the button already has.
    // The lift that follows adds nothing to its log.
    fingers->move(1, {150, 80});
    fingers->up(1, {150, 80});
    EXPECT_EQ(button->log, (std::vector<std::string>{"began 1", "cancelled 1"}));
}

// A screen released by its own button while the finger lifts: the recogniser of the released view is
// left without a view (never a dangling one), the touch ends cleanly and the window goes on working.
TEST_F(Gestures, AViewReleasedDuringItsTouchLeavesItsRecognisersWithoutAView) {
    class ReleasingView : public TouchView {
    public:
        std::function<void()> onEnded;
        void touchesEnded(const ui::TouchSet& t, const ui::Event& e) override {
            TouchView::touchesEnded(t, e);
            // The callback is moved into a local first, so it does not run from storage inside a
            // view it may help to release. The base class has logged the end before this point.
            if (auto ended = std::move(onEnded))
                ended();
        }
    };
    auto screen = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
    auto pan = ui::make<ui::PanGestureRecognizer>();
    screen->addGestureRecognizer(pan);
    auto button = ui::make<ReleasingView>();
    button->setFrame({100, 100, 100, 50});
    screen->addSubview(button);
    window->addSubview(screen);
    // Watches the screen without keeping it alive.
    std::weak_ptr<ui::View> gone = screen;
    // Captured by reference because the test's own pointer has to be dropped too. Leaving the
    // window gives up one owner and the reset gives up the other.
    button->onEnded = [&screen] {
        screen->removeFromSuperview();
        screen.reset();
    };
    tap({150, 120});
    EXPECT_EQ(button->log, (std::vector<std::string>{"began 1", "ended 1"}));
    EXPECT_TRUE(gone.expired());
    // The test still owns the pan, so it outlives the view it was attached to and has to report
    // none.
    EXPECT_EQ(pan->view(), nullptr);

    view->log.clear();
    advance(1);
    // With the screen gone, this point belongs to the fixture's view again, which shows that touch
    // delivery still works.
    tap({20, 700});
    EXPECT_EQ(view->log, (std::vector<std::string>{"began 1", "ended 1"}));
}

TEST_F(Gestures, TouchesTravelUpTheResponderChainAndSecondFingersStayOut) {
    // A plain view that does not handle touches. The tap at (20, 20) lands in it and is passed up
    // to its superview, which logs it.
    auto child = ui::make<ui::View>(gfx::Rect{10, 10, 50, 50});
    view->addSubview(child);
    tap({20, 20});
    EXPECT_EQ(view->log, (std::vector<std::string>{"began 1", "ended 1"}));

    view->log.clear();
    fingers->down(1, {100, 100});
    // Multiple touch is off, so while finger 1 is down neither the landing nor the lift of finger
    // 2 reaches the log.
    fingers->down(2, {200, 200});
    fingers->up(2, {200, 200});
    fingers->up(1, {100, 100});
    EXPECT_EQ(view->log, (std::vector<std::string>{"began 1", "ended 1"}));

    view->log.clear();
    view->setMultipleTouchEnabled(true);
    fingers->down(1, {100, 100});
    fingers->down(2, {200, 200});
    // Both lifts travel in one event and arrive as one call with two touches, whereas the separate
    // landings gave two calls.
    fingers->send({{1, ui::Touch::Phase::Ended, {100, 100}}, {2, ui::Touch::Phase::Ended, {200, 200}}});
    EXPECT_EQ(view->log, (std::vector<std::string>{"began 1", "began 1", "ended 2"}));
}
