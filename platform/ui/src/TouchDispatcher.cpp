/*
 * Routes touch input to gesture recognisers first and to views second, and settles which
 * recogniser wins. handle() records the input, lets the recognisers act, queues each phase for the
 * views and then delivers what no undecided recogniser holds back. Recognisers change state
 * through requestState(), which may fail rivals, cancel touches that views already have and wake
 * recognisers waiting for a failure. m_depth counts nested calls: a state change during an event
 * leaves delivery and clean-up to handle(), while one from outside, such as a timer, does both
 * itself.
 */
#include "TouchDispatcher.h"

#include <ui/Event.h>
#include <ui/GestureRecognizerDelegate.h>
#include <ui/View.h>
#include <ui/Window.h>

#include <core/RunLoop.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace ui {

namespace {

// Taps count up when the next touch goes down this soon and this near.
constexpr double multiTapInterval = 0.35;
constexpr double multiTapDistance = 30.0;

bool contains(const std::vector<std::shared_ptr<GestureRecognizer>>& list, const GestureRecognizer& r) {
    return std::any_of(list.begin(), list.end(), [&](const auto& item) { return item.get() == &r; });
}

bool isActive(GestureRecognizer::State state) {
    return state == GestureRecognizer::State::Began || state == GestureRecognizer::State::Changed;
}

} // namespace

// Passes over lifted touches, which may stay in the list while their last phases are held, so an
// identifier used again for a new finger does not match the old one. Don't keep the pointer across
// changes to m_touches.
TouchDispatcher::Tracked* TouchDispatcher::find(std::int64_t identifier) {
    for (auto& tracked : m_touches) {
        if (!tracked.lifted && tracked.touch->identifier() == identifier)
            return &tracked;
    }
    return nullptr;
}

// Touches that have just lifted are still in the list, so the event for a lift contains the touch
// that lifted.
Event TouchDispatcher::currentEvent(double timestamp) const {
    TouchSet touches;
    for (const auto& tracked : m_touches)
        touches.push_back(tracked.touch);
    return Event(timestamp, std::move(touches));
}

// Drops recognisers that are gone, have no view or sit in another window, and returns the rest.
// The shared pointers keep them alive while the caller runs callbacks that may remove them.
std::vector<std::shared_ptr<GestureRecognizer>> TouchDispatcher::knownRecognizers() {
    std::vector<std::shared_ptr<GestureRecognizer>> alive;
    std::erase_if(m_known, [&](const std::weak_ptr<GestureRecognizer>& weak) {
        auto r = weak.lock();
        if (!r || !r->view() || r->view()->window() != &m_window)
            return true;
        alive.push_back(std::move(r));
        return false;
    });
    return alive;
}

// ---- Touch input -------------------------------------------------------------

void TouchDispatcher::beginTouch(const Input& input, double timestamp) {
    int tapCount = 1;
    double dx = input.location.x - m_lastTap.location.x;
    double dy = input.location.y - m_lastTap.location.y;
    // Measured from the last lift: a touch 0.2 seconds later and 10 points away is tap 2, while
    // one 0.5 seconds later starts at 1 again.
    if (timestamp - m_lastTap.time <= multiTapInterval && std::hypot(dx, dy) <= multiTapDistance)
        tapCount = m_lastTap.count + 1;

    auto touch = std::make_shared<Touch>(input.identifier, &m_window, input.location, timestamp, tapCount);
    View* hit = m_window.hitTest(input.location, nullptr);
    Tracked tracked;
    tracked.touch = touch;
    if (!hit) {
        // A touch that hits no view is still tracked, so that its later phases are matched and its
        // lift counts for the next tap.
        tracked.viewReceives = false;
    } else {
        touch->m_view = hit->sharedAs<View>();
        // Recognisers of the hit view are listed before those of its superviews, and
        // deliverToRecognizers() keeps that order.
        for (View* view = hit; view; view = view->superview()) {
            for (const auto& recognizer : view->gestureRecognizers()) {
                if (!recognizer->isEnabled())
                    continue;
                auto state = recognizer->state();
                // A recogniser that is through with its gesture but not yet reset takes no new
                // touches.
                if (state == State::Failed || state == State::Cancelled || state == State::Ended)
                    continue;
                if (auto delegate = recognizer->delegate().lock()) {
                    if (!delegate->gestureRecognizerShouldReceiveTouch(*recognizer, *touch))
                        continue;
                }
                touch->m_recognizers.push_back(recognizer);
                // Listed once only, since knownRecognizers() returns one item for each entry and
                // callers would handle a duplicate twice.
                bool known = std::any_of(m_known.begin(), m_known.end(),
                                         [&](const auto& w) { return w.lock() == recognizer; });
                if (!known)
                    m_known.push_back(recognizer);
                // A gesture already under way keeps new touches from the view.
                if (isActive(state) && recognizer->cancelsTouchesInView())
                    tracked.cancelledForView = true;
            }
        }
        // Without multiple touch, a finger landing while another on the same view is down stays
        // hidden from the view for its whole life. Recognisers see it all the same.
        if (!hit->isMultipleTouchEnabled()) {
            for (const auto& other : m_touches) {
                if (!other.lifted && other.viewReceives && other.touch->view() == hit)
                    tracked.viewReceives = false;
            }
        }
    }
    m_touches.push_back(std::move(tracked));
}

void TouchDispatcher::handle(double timestamp, std::span<const Input> inputs) {
    // Kept above zero until the views have been served, so that state changes made by callbacks
    // don't start a delivery of their own in the middle.
    ++m_depth;
    m_lastTimestamp = timestamp;
    std::vector<std::shared_ptr<Touch>> changed;
    for (const auto& input : inputs) {
        if (input.phase == Touch::Phase::Began) {
            // A second Began for a finger that is already down is ignored.
            if (find(input.identifier))
                continue;
            beginTouch(input, timestamp);
            changed.push_back(m_touches.back().touch);
            continue;
        }
        Tracked* tracked = find(input.identifier);
        if (!tracked || input.phase == Touch::Phase::Stationary)
            continue;
        Touch& touch = *tracked->touch;
        touch.m_previousLocation = touch.m_location;
        touch.m_location = input.location;
        touch.m_timestamp = timestamp;
        touch.m_phase = input.phase;
        if (input.phase == Touch::Phase::Ended || input.phase == Touch::Phase::Cancelled) {
            tracked->lifted = true;
            // Only a real lift counts towards a multiple tap; a cancelled touch leaves the last
            // tap as it was.
            if (input.phase == Touch::Phase::Ended)
                m_lastTap = {input.location, timestamp, touch.tapCount()};
        }
        changed.push_back(tracked->touch);
    }

    Event event = currentEvent(timestamp);
    // The order matters: what the recognisers decide here sets whether a phase is queued at all
    // for a view and whether isBlocked() then holds it.
    deliverToRecognizers(changed, event);
    queueForViews(changed);
    flushHeld(event);
    --m_depth;
    cleanUp();
}

void TouchDispatcher::deliverToRecognizers(const std::vector<std::shared_ptr<Touch>>& changed,
                                           const Event& event) {
    // Shared pointers, so that a recogniser removed by another's callback lives until the loop is
    // over.
    std::vector<std::shared_ptr<GestureRecognizer>> order;
    for (const auto& touch : changed) {
        for (const auto& recognizer : touch->gestureRecognizers()) {
            if (!contains(order, *recognizer))
                order.push_back(recognizer);
        }
    }
    static constexpr Touch::Phase phases[] = {Touch::Phase::Began, Touch::Phase::Moved, Touch::Phase::Ended,
                                              Touch::Phase::Cancelled};
    for (const auto& recognizer : order) {
        // One call for each phase, in this fixed order whatever the order of the input: if finger
        // 1 moved and finger 2 lifted, the recogniser gets touchesMoved() with 1 and then
        // touchesEnded() with 2.
        for (Touch::Phase phase : phases) {
            TouchSet subset;
            for (const auto& touch : changed) {
                if (touch->phase() == phase && contains(touch->gestureRecognizers(), *recognizer))
                    subset.push_back(touch);
            }
            if (subset.empty())
                continue;
            GestureRecognizer& r = *recognizer;
            if (phase == Touch::Phase::Began) {
                // Recorded even if the recogniser is not listening. The identifiers, unlike
                // m_touches, are not removed when a finger lifts, so related() and isBlocked() can
                // still tie the recogniser to that touch.
                for (const auto& touch : subset) {
                    r.m_touches.push_back(touch);
                    r.m_gestureTouchIds.push_back(touch->identifier());
                }
            }
            // Fingers that lift in this phase still count here. With no touches left the last
            // centroid is kept.
            if (!r.m_touches.empty())
                r.m_lastCentroid = GestureRecognizer::centroid(r.m_touches);
            // Worked out anew for each phase, as the callback for an earlier one may have ended
            // the gesture. A recogniser waiting for another to fail gets no more touch callbacks.
            bool listening =
                r.isEnabled() && !r.isWaiting() && (r.state() == State::Possible || isActive(r.state()));
            if (listening) {
                switch (phase) {
                case Touch::Phase::Began:
                    r.touchesBegan(subset, event);
                    break;
                case Touch::Phase::Moved:
                    r.touchesMoved(subset, event);
                    break;
                case Touch::Phase::Ended:
                    r.touchesEnded(subset, event);
                    break;
                default:
                    r.touchesCancelled(subset, event);
                    break;
                }
            }
            if (phase == Touch::Phase::Ended || phase == Touch::Phase::Cancelled) {
                // Removed after the callback, so that the recogniser can still count the lifting
                // fingers while it handles them.
                std::erase_if(r.m_touches, [&](const auto& t) {
                    return std::find(subset.begin(), subset.end(), t) != subset.end();
                });
            }
        }
    }
}

void TouchDispatcher::queueForViews(const std::vector<std::shared_ptr<Touch>>& changed) {
    for (const auto& touch : changed) {
        for (auto& tracked : m_touches) {
            if (tracked.touch != touch)
                continue;
            // Only the phase is queued, oldest first. The touch itself is shared and moves on, so
            // a phase delivered late comes with the touch's latest location.
            if (tracked.viewReceives && !tracked.cancelledForView && !tracked.finished)
                tracked.held.push_back(touch->phase());
        }
    }
}

// Tells whether an undecided recogniser keeps this phase from the view. It lets go as soon as it
// leaves Possible; a cancellation is not held at all.
bool TouchDispatcher::isBlocked(const Tracked& tracked, Touch::Phase phase) const {
    if (phase == Touch::Phase::Cancelled)
        return false;
    auto id = tracked.touch->identifier();
    for (const auto& recognizer : tracked.touch->gestureRecognizers()) {
        if (recognizer->state() != State::Possible || !recognizer->isEnabled())
            continue;
        // Only a recogniser still deciding about this very touch holds it.
        const auto& ids = recognizer->m_gestureTouchIds;
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            continue;
        // Until Began is out, a recogniser that delays it holds whatever is at the front of the
        // queue, which keeps the phases in order. Later only Ended can be held.
        if (!tracked.beganDelivered && recognizer->delaysTouchesBegan())
            return true;
        if (phase == Touch::Phase::Ended && recognizer->delaysTouchesEnded())
            return true;
    }
    return false;
}

void TouchDispatcher::flushHeld(const Event& event) {
    // Deliver ready phases in order, grouping touches of one view and phase.
    struct Batch {
        View* view;
        Touch::Phase phase;
        TouchSet touches;
    };
    // Batches are gathered first and delivered afterwards, so that no view callback runs while
    // m_touches is being walked.
    std::vector<Batch> batches;
    // A callback may remove a view that a later batch still points to, so the views are held until
    // all batches are delivered.
    std::vector<std::shared_ptr<View>> keepAlive;
    for (auto& tracked : m_touches) {
        while (!tracked.held.empty() && !tracked.cancelledForView) {
            Touch::Phase phase = tracked.held.front();
            if (isBlocked(tracked, phase))
                break;
            tracked.held.pop_front();
            // A view gets no later phase of a touch whose Began it was not given.
            if (phase != Touch::Phase::Began && !tracked.beganDelivered)
                continue;
            if (phase == Touch::Phase::Began)
                tracked.beganDelivered = true;
            if (phase == Touch::Phase::Ended || phase == Touch::Phase::Cancelled)
                tracked.finished = true;
            View* view = tracked.touch->view();
            if (!view)
                continue;
            keepAlive.push_back(view->sharedAs<View>());
            auto batch = std::find_if(batches.begin(), batches.end(),
                                      [&](const Batch& b) { return b.view == view && b.phase == phase; });
            // Only the newest batch may grow, or a touch could overtake other phases. Touches a
            // and b on one view, each holding Began and Moved, give four batches: a began, a
            // moved, b began, b moved. If both hold just Moved, they share one.
            if (batch != batches.end() && batch == batches.end() - 1)
                batch->touches.push_back(tracked.touch);
            else
                batches.push_back({view, phase, {tracked.touch}});
        }
    }
    for (auto& batch : batches) {
        switch (batch.phase) {
        case Touch::Phase::Began:
            batch.view->touchesBegan(batch.touches, event);
            break;
        case Touch::Phase::Moved:
            batch.view->touchesMoved(batch.touches, event);
            break;
        case Touch::Phase::Ended:
            batch.view->touchesEnded(batch.touches, event);
            break;
        default:
            batch.view->touchesCancelled(batch.touches, event);
            break;
        }
    }
}

void TouchDispatcher::cleanUp() {
    // A lifted touch stays listed while phases are still held for its view, unless the view has
    // lost the touch.
    std::erase_if(m_touches,
                  [](const Tracked& t) { return t.lifted && (t.held.empty() || t.cancelledForView); });
    for (const auto& recognizer : knownRecognizers()) {
        auto state = recognizer->state();
        bool terminal = state == State::Ended || state == State::Cancelled || state == State::Failed;
        // Reset only once its last finger is up, so a recogniser that failed with a finger still
        // down stays out of the rest of that gesture.
        if (terminal && recognizer->m_touches.empty())
            recognizer->resetState();
    }
}

// Cancels the touches on a view and its descendants, or all of them when given null. They go
// through handle() as ordinary input, so recognisers and views both hear of it; the inputs are
// gathered first because handle() changes m_touches.
void TouchDispatcher::cancelTouches(const View* within) {
    std::vector<Input> inputs;
    for (const auto& tracked : m_touches) {
        if (tracked.lifted)
            continue;
        View* view = tracked.touch->view();
        if (!within || (view && view->isDescendant(*within)))
            inputs.push_back(
                {tracked.touch->identifier(), Touch::Phase::Cancelled, tracked.touch->locationInWindow()});
    }
    if (!inputs.empty())
        handle(core::RunLoop::main().now(), inputs);
}

// ---- Recogniser states ---------------------------------------------------------

void TouchDispatcher::requestState(GestureRecognizer& recognizer, State state) {
    // Actions and delegate calls below may release the recogniser, so it is held until the end.
    auto keep = recognizer.sharedAs<GestureRecognizer>();
    ++m_depth;
    // From Possible, Began and Ended start recognition, while Failed and Cancelled both fail. A
    // gesture under way can change, end or be cancelled; asked to fail, it is cancelled instead
    // and its targets are told. A finished recogniser ignores requests.
    State current = recognizer.state();
    bool recognizes = state == State::Began || state == State::Ended;
    if (current == State::Possible) {
        if (recognizes)
            tryRecognize(recognizer, state);
        else if (state == State::Failed || state == State::Cancelled)
            fail(recognizer);
    } else if (isActive(current)) {
        if (state == State::Changed || state == State::Ended || state == State::Cancelled) {
            recognizer.commitState(state);
            recognizer.sendActions();
        } else if (state == State::Failed) {
            recognizer.commitState(State::Cancelled);
            recognizer.sendActions();
        }
    }
    --m_depth;
    if (m_depth == 0)
        finishOutsideEvent();
}

void TouchDispatcher::finishOutsideEvent() {
    // A timer changed a recogniser: release held touches and reset.
    ++m_depth;
    // Runs with m_depth raised, so that a state change made by a view's callback does not begin
    // another delivery inside this one.
    flushHeld(currentEvent(core::RunLoop::main().now()));
    --m_depth;
    cleanUp();
}

// One delegate's consent is enough, each being asked with its own recogniser first. With no
// delegates the two exclude each other.
bool TouchDispatcher::simultaneous(GestureRecognizer& a, GestureRecognizer& b) {
    if (auto delegate = a.delegate().lock()) {
        if (delegate->gestureRecognizerShouldRecognizeSimultaneously(a, b))
            return true;
    }
    if (auto delegate = b.delegate().lock()) {
        if (delegate->gestureRecognizerShouldRecognizeSimultaneously(b, a))
            return true;
    }
    return false;
}

// Recognisers compete only over a common touch: identifiers {1, 2} and {2, 3} share 2 and are
// related, {1} and {3} are not. Fingers that have lifted still count until the identifiers are
// cleared.
bool TouchDispatcher::related(const GestureRecognizer& a, const GestureRecognizer& b) const {
    for (auto id : a.m_gestureTouchIds) {
        if (std::find(b.m_gestureTouchIds.begin(), b.m_gestureTouchIds.end(), id) !=
            b.m_gestureTouchIds.end())
            return true;
    }
    return false;
}

// True means a required recogniser has recognised, so the caller must fail. On false, waiting
// tells whether one is still undecided; after true it has no meaning. Required recognisers that no
// longer exist are skipped.
bool TouchDispatcher::requirementRecognized(const GestureRecognizer& recognizer, bool& waiting) const {
    waiting = false;
    for (const auto& weak : recognizer.m_requiredToFail) {
        auto required = weak.lock();
        if (!required)
            continue;
        State state = required->state();
        if (isActive(state) || state == State::Ended)
            return true;
        // Only a recogniser taking part in this gesture is worth waiting for.
        if (state == State::Possible && !required->m_gestureTouchIds.empty())
            waiting = true;
    }
    return false;
}

// Asks the delegate and the view, then looks for rivals that were first, then for recognisers that
// must fail before this one. The outcome is a failure, a wait with the wanted state kept, or
// commitRecognition().
void TouchDispatcher::tryRecognize(GestureRecognizer& recognizer, State state) {
    // Also reached when a wait is over, so the old wish is cleared; it is set again below if the
    // wait goes on.
    recognizer.m_pendingState = State::Possible;
    bool allowed = true;
    if (auto delegate = recognizer.delegate().lock())
        allowed = delegate->gestureRecognizerShouldBegin(recognizer);
    if (allowed && recognizer.view())
        allowed = recognizer.view()->gestureRecognizerShouldBegin(recognizer);
    if (!allowed) {
        fail(recognizer);
        return;
    }
    for (const auto& other : knownRecognizers()) {
        if (other.get() == &recognizer || !related(recognizer, *other))
            continue;
        // A recogniser that has ended still blocks others while it has touches, and no longer once
        // they have left it.
        bool recognized =
            isActive(other->state()) || (other->state() == State::Ended && !other->m_touches.empty());
        // Being first is not enough to win: simultaneous recognition must be denied, the other
        // must be able to prevent this one, and this one must accept being prevented.
        if (recognized && !simultaneous(recognizer, *other) && other->canPrevent(recognizer) &&
            recognizer.canBePrevented(*other)) {
            fail(recognizer);
            return;
        }
    }
    bool waiting = false;
    if (requirementRecognized(recognizer, waiting)) {
        fail(recognizer);
        return;
    }
    if (waiting) {
        // The state stays Possible during the wait. fail() tries again with this wish when the
        // required recogniser fails.
        recognizer.m_pendingState = state;
        return;
    }
    commitRecognition(recognizer, state);
}

void TouchDispatcher::commitRecognition(GestureRecognizer& recognizer, State state) {
    // Committed before the rivals fail, because a failure can wake waiting recognisers, and their
    // checks must find this one already recognised.
    recognizer.commitState(state);
    auto known = knownRecognizers();
    for (const auto& other : known) {
        // Checked on each turn and not just once, since failing one recogniser may have changed
        // others in the list.
        if (other.get() == &recognizer || other->state() != State::Possible)
            continue;
        bool dependent = std::any_of(other->m_requiredToFail.begin(), other->m_requiredToFail.end(),
                                     [&](const auto& w) { return w.lock().get() == &recognizer; });
        // A recogniser that required this one to fail has lost, even if the two could run
        // simultaneously or share no touch.
        if (dependent && (other->isWaiting() || !other->m_gestureTouchIds.empty())) {
            fail(*other);
            continue;
        }
        if (related(recognizer, *other) && !simultaneous(recognizer, *other) &&
            recognizer.canPrevent(*other) && other->canBePrevented(recognizer))
            fail(*other);
    }
    // Done before the actions are sent, so that the views have let go of the touches when the
    // targets run.
    if (recognizer.cancelsTouchesInView())
        cancelViewTouches(recognizer);
    recognizer.sendActions();
}

void TouchDispatcher::fail(GestureRecognizer& recognizer) {
    // Stops repeated failures, and with them the recursion when failures set each other off.
    if (recognizer.state() != State::Possible)
        return;
    recognizer.commitState(State::Failed);
    // Recognisers waiting for this one to fail may go ahead now.
    for (const auto& other : knownRecognizers()) {
        if (!other->isWaiting())
            continue;
        bool dependent = std::any_of(other->m_requiredToFail.begin(), other->m_requiredToFail.end(),
                                     [&](const auto& w) { return w.lock().get() == &recognizer; });
        if (!dependent)
            continue;
        bool waiting = false;
        // Another required recogniser may already have recognised, which fails this one too, or
        // may still be undecided, which prolongs the wait.
        if (requirementRecognized(*other, waiting)) {
            fail(*other);
        } else if (!waiting) {
            State pending = other->m_pendingState;
            // Goes through all the checks again, as a rival may have recognised during the wait. A
            // single tap waiting with Ended for a double tap to fail is recognised here.
            tryRecognize(*other, pending);
        }
    }
}

// Takes the recogniser's touches away from their views. Phases still held are dropped without a
// word; a view that had Began but no end gets one touchesCancelled() with all its touches
// concerned.
void TouchDispatcher::cancelViewTouches(const GestureRecognizer& recognizer) {
    std::map<View*, TouchSet> cancelled;
    std::vector<std::shared_ptr<View>> keepAlive;
    for (auto& tracked : m_touches) {
        if (tracked.cancelledForView || !contains(tracked.touch->gestureRecognizers(), recognizer))
            continue;
        tracked.cancelledForView = true;
        tracked.held.clear();
        if (tracked.beganDelivered && !tracked.finished) {
            // Marked as finished before any view is called, so that no further phase is queued for
            // the touch.
            tracked.finished = true;
            if (View* view = tracked.touch->view()) {
                keepAlive.push_back(view->sharedAs<View>());
                cancelled[view].push_back(tracked.touch);
            }
        }
    }
    if (cancelled.empty())
        return;
    // Uses the time of the latest input, as this may run outside an event. Views are called only
    // after the walk over m_touches is complete.
    Event event = currentEvent(m_lastTimestamp);
    for (auto& [view, touches] : cancelled)
        view->touchesCancelled(touches, event);
}

} // namespace ui
