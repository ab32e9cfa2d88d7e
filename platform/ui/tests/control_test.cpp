/*
 * Drives a control in a window with simulated finger touches and direct sends, then checks the
 * events it sends, the tracking calls it makes and the state it reports. The fixture adds one
 * recording action per event, so the log holds event names in sending order, while the control
 * keeps its own list of tracking calls. These recording actions stay registered during the tests,
 * so an action or target that a test adds runs alongside them.
 */
#include "support/UiTest.h"

#include <ui/Control.h>
#include <ui/Window.h>

#include <string>
#include <vector>

namespace {

using ui::ControlEvent;

// The strings are what the tests compare the log with. An event left out of this table gets no
// recording action and would go unnoticed.
const std::vector<std::pair<ControlEvent, std::string>> eventNames = {
    {ControlEvent::TouchDown, "down"},       {ControlEvent::TouchDownRepeat, "repeat"},
    {ControlEvent::TouchDragInside, "in"},   {ControlEvent::TouchDragOutside, "out"},
    {ControlEvent::TouchDragEnter, "enter"}, {ControlEvent::TouchDragExit, "exit"},
    {ControlEvent::TouchUpInside, "up-in"},  {ControlEvent::TouchUpOutside, "up-out"},
    {ControlEvent::TouchCancel, "cancel"},   {ControlEvent::ValueChanged, "value"},
};

// Records the tracking calls it receives; can refuse to track.
class TrackingControl : public ui::Control {
public:
    using Control::Control;
    std::vector<std::string> calls;
    bool acceptBegin{true};

protected:
    // Notes whether the highlight is already on when tracking is offered; the tests expect it to
    // be. The call is recorded before the answer, so a refusal still leaves an entry.
    bool beginTracking(const ui::Touch&, const ui::Event*) override {
        calls.push_back(isHighlighted() ? "begin highlighted" : "begin");
        return acceptBegin;
    }
    bool continueTracking(const ui::Touch&, const ui::Event*) override {
        calls.push_back("continue");
        return true;
    }
    // A null touch means the tracking ended by cancellation, so the pointer must be checked before
    // use.
    void endTracking(const ui::Touch* touch, const ui::Event*) override {
        calls.push_back(touch ? "end" : "end cancelled");
    }
};

// Two counters tell the handler without a sender apart from the one that receives the control.
class Target : public ui::View {
public:
    int plain{0};
    int withSender{0};
    void tapped() { ++plain; }
    void tappedBy(ui::Control&) { ++withSender; }
};

} // namespace

class ControlTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = ui::make<ui::Window>(gfx::Rect{0, 0, 390, 844}, 2.0);
        control = ui::make<TrackingControl>(gfx::Rect{100, 100, 100, 50});
        window->addSubview(control);
        // One entry per event, in the order they were sent.
        for (const auto& [event, name] : eventNames) {
            // The init capture copies the string out of the structured binding, so each action
            // owns its name.
            control->addAction(event, [this, name = name](ui::Control&) { log.push_back(name); });
        }
    }
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<TrackingControl> control;
    std::vector<std::string> log;
};

TEST_F(ControlTest, TouchesBecomeEventsByWhereTheFingerLifts) {
    struct Case {
        const char* name;
        std::vector<gfx::Point> path; // down, moves..., up
        std::vector<std::string> events;
    };
    // The control covers x 100 to 200 and y 100 to 150. The outside point lies 100 to the right
    // and 250 below, well clear of its edges.
    const gfx::Point inside{150, 125}, outside{300, 400}, insideToo{110, 140};
    const std::vector<Case> cases = {
        {"tap", {inside, inside}, {"down", "up-in"}},
        {"move within", {inside, insideToo, insideToo}, {"down", "in", "up-in"}},
        {"leave and lift", {inside, outside, outside}, {"down", "out", "exit", "up-out"}},
        {"leave and return",
         {inside, outside, insideToo, insideToo},
         {"down", "out", "exit", "in", "enter", "up-in"}},
        // The lift position alone decides, even without a move.
        {"lift elsewhere", {inside, outside}, {"down", "up-out"}},
    };
    Fingers fingers(*window);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        fingers.down(1, c.path.front());
        // Sends only the points between the first and the last. A path of two points makes no move
        // at all; "leave and return" makes two, giving "out", "exit" and then "in", "enter", with
        // the drag event ahead of the crossing event.
        for (size_t i = 1; i + 1 < c.path.size(); ++i)
            fingers.move(1, c.path[i]);
        fingers.up(1, c.path.back());
        EXPECT_EQ(log, c.events);
        EXPECT_FALSE(control->isTracking());
        EXPECT_FALSE(control->isHighlighted());
        advance(1); // no double taps between cases
    }
}

TEST_F(ControlTest, HighlightFollowsTheTrackedFinger) {
    Fingers fingers(*window);
    fingers.down(1, {150, 125});
    EXPECT_TRUE(control->isTracking());
    EXPECT_TRUE(control->isHighlighted());
    EXPECT_TRUE(contains(control->state(), ui::ControlState::Highlighted));
    // This is 150 below the bottom edge. The highlight goes but tracking goes on, which lets the
    // finger come back and light the control again.
    fingers.move(1, {150, 300});
    EXPECT_FALSE(control->isHighlighted());
    EXPECT_FALSE(control->isTouchInside());
    EXPECT_TRUE(control->isTracking());
    fingers.move(1, {150, 120});
    EXPECT_TRUE(control->isHighlighted());
    fingers.up(1, {150, 120});
    EXPECT_FALSE(control->isHighlighted());
    // Both moves count as "continue", including the one that ended outside the control.
    EXPECT_EQ(control->calls, (std::vector<std::string>{"begin highlighted", "continue", "continue", "end"}));
}

TEST_F(ControlTest, CancelledTouchEndsTrackingWithoutAnUpEvent) {
    Fingers fingers(*window);
    fingers.down(1, {150, 125});
    fingers.cancel(1, {150, 125});
    EXPECT_EQ(log, (std::vector<std::string>{"down", "cancel"}));
    EXPECT_FALSE(control->isHighlighted());
    // The cancellation reaches endTracking as a null touch, which is how a subclass can tell it
    // from a lift.
    EXPECT_EQ(control->calls.back(), "end cancelled");
}

TEST_F(ControlTest, RefusedTrackingStillSendsTouchEvents) {
    // Must be set before the finger goes down, since beginTracking reads it at that moment.
    control->acceptBegin = false;
    Fingers fingers(*window);
    fingers.down(1, {150, 125});
    EXPECT_FALSE(control->isTracking());
    fingers.move(1, {160, 125});
    fingers.up(1, {160, 125});
    // After a refusal neither continueTracking nor endTracking is called, although the finger
    // moves and lifts; the events below are sent all the same.
    EXPECT_EQ(control->calls, std::vector<std::string>{"begin highlighted"});
    EXPECT_EQ(log, (std::vector<std::string>{"down", "in", "up-in"}));
}

TEST_F(ControlTest, DisabledControlIgnoresTouches) {
    control->setEnabled(false);
    EXPECT_TRUE(contains(control->state(), ui::ControlState::Disabled));
    Fingers fingers(*window);
    fingers.down(1, {150, 125});
    EXPECT_FALSE(control->isHighlighted());
    fingers.up(1, {150, 125});
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE(control->calls.empty());
}

TEST_F(ControlTest, SecondQuickTapIsARepeat) {
    Fingers fingers(*window);
    fingers.down(1, {150, 125});
    fingers.up(1, {150, 125});
    // A short gap keeps the two taps close enough to count as a repeat. The second tap uses
    // another finger id, so the repeat does not depend on the id.
    advance(0.1);
    fingers.down(2, {150, 125});
    fingers.up(2, {150, 125});
    // The second press sends the plain down event first and the repeat after it, so a listener for
    // down alone still hears both presses.
    EXPECT_EQ(log, (std::vector<std::string>{"down", "up-in", "down", "repeat", "up-in"}));
}

TEST_F(ControlTest, TargetsAreHeldWeaklyAndRemovedPerEvent) {
    auto target = ui::make<Target>();
    // One registration covers two events through a combined mask; the removal further down takes
    // away just one of them.
    control->addTarget(*target, &Target::tapped, ControlEvent::TouchUpInside | ControlEvent::TouchDown);
    control->addTarget(*target, &Target::tappedBy, ControlEvent::TouchUpInside);
    control->sendActions(ControlEvent::TouchUpInside);
    EXPECT_EQ(target->plain, 1);
    EXPECT_EQ(target->withSender, 1);

    // Removing one event keeps the target's other one.
    control->removeTarget(target.get(), ControlEvent::TouchUpInside);
    control->sendActions(ControlEvent::TouchUpInside);
    control->sendActions(ControlEvent::TouchDown);
    // Goes from 1 to 2 through the down event alone, as the up event no longer reaches the target.
    EXPECT_EQ(target->plain, 2);
    EXPECT_EQ(target->withSender, 1);
    EXPECT_TRUE(control->hasActions(ControlEvent::TouchUpInside)); // the recording action stays

    // A released target is not called (and nothing crashes).
    std::weak_ptr<Target> weak = target;
    // Drops the test's own strong reference. The weak pointer could not expire if the control kept
    // the target alive.
    target.reset();
    EXPECT_TRUE(weak.expired());
    control->sendActions(ControlEvent::TouchDown);
}

TEST_F(ControlTest, ActionsMayRemoveOtherActionsWhileSending) {
    int second = 0;
    // Declared ahead of both actions because the first one captures it by reference before the
    // second has an id. The remover has to be added first so that it runs first.
    ui::Control::ActionId secondId = 0;
    control->addAction(ControlEvent::ValueChanged,
                       [&](ui::Control& sender) { sender.removeAction(secondId); });
    secondId = control->addAction(ControlEvent::ValueChanged, [&](ui::Control&) { ++second; });
    // The removal takes effect within the send already under way, so the second action is skipped
    // even this time. The next send removes an id that is already gone, which must do no harm.
    control->sendActions(ControlEvent::ValueChanged);
    control->sendActions(ControlEvent::ValueChanged);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"value", "value"}));
}

TEST_F(ControlTest, StateCombinesItsFlags) {
    EXPECT_EQ(control->state(), ui::ControlState::Normal);
    control->setSelected(true);
    control->setEnabled(false);
    // Exact equality also proves that no flag beyond these two is set.
    EXPECT_EQ(control->state(), ui::ControlState::Selected | ui::ControlState::Disabled);
    EXPECT_FALSE(contains(control->state(), ui::ControlState::Highlighted));
}
