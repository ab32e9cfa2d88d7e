#pragma once

#include <ui/Forward.h>
#include <ui/Object.h>
#include <ui/Touch.h>

#include <gfx/Point.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ui {

// Turns a sequence of touches into a gesture. Attached to a view, which owns
// it; touches that go down in that view or its descendants reach it.
//
// How touches are shared (the window's touch dispatcher applies these):
// - At touch-down the window hit-tests once; the touch then belongs to that
//   view and to the enabled recognisers of the view and of its ancestors up to
//   the window (nearest view first) whose delegate agrees to receive it.
// - Every touch phase goes to those recognisers first, then to the view
//   (whose touch methods pass it up the responder chain by default).
// - A recogniser recognises (discrete: possible → recognized; continuous:
//   possible → began) only if the delegate and the view's
//   gestureRecognizerShouldBegin() agree, no other recogniser on its touches
//   has already begun or recognised unless the two may recognise together,
//   and every recogniser it requires to fail has failed; while one of those
//   is still possible it waits (its touches stop coming) and it fails when
//   one of them recognises.
// - When one recognises, the other still-possible recognisers on its touches
//   fail unless the two may recognise together (either delegate allows it).
// - With cancelsTouchesInView (default on), recognising sends
//   touchesCancelled to the view for the touches it had already been given,
//   and the view hears nothing more of them.
// - With delaysTouchesBegan, the view is not told of a touch while this
//   recogniser is still possible; the held phases are delivered in order once
//   it fails. With delaysTouchesEnded (default on), the view hears of a lift
//   only when this recogniser is no longer possible, so a recognising tap can
//   still cancel the touch.
// - Actions run on every change to began, changed, ended (recognized) and
//   cancelled. A recogniser returns to possible once it has ended, failed or
//   been cancelled and none of its touches is still down.
// Main thread only.
class GestureRecognizer : public Object {
public:
    enum class State { Possible, Began, Changed, Ended, Cancelled, Failed, Recognized = Ended };

    using Action = std::function<void(GestureRecognizer&)>;

    explicit GestureRecognizer(Action action = {});
    ~GestureRecognizer() override;

    State state() const { return m_state; }
    View* view() const { return m_view; }

    void addTarget(Action action);
    // Drops every action.
    void removeTargets() { m_actions.clear(); }

    bool isEnabled() const { return m_enabled; }
    // Disabling a gesture in progress cancels it.
    void setEnabled(bool enabled);

    std::weak_ptr<GestureRecognizerDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<GestureRecognizerDelegate> delegate) { m_delegate = std::move(delegate); }

    // This recogniser recognises only after `other` has failed.
    void requireToFail(const std::shared_ptr<GestureRecognizer>& other);

    bool cancelsTouchesInView() const { return m_cancelsTouchesInView; }
    void setCancelsTouchesInView(bool cancels) { m_cancelsTouchesInView = cancels; }
    bool delaysTouchesBegan() const { return m_delaysTouchesBegan; }
    void setDelaysTouchesBegan(bool delays) { m_delaysTouchesBegan = delays; }
    bool delaysTouchesEnded() const { return m_delaysTouchesEnded; }
    void setDelaysTouchesEnded(bool delays) { m_delaysTouchesEnded = delays; }

    // The centroid of the touches being tracked, in `view`'s space (window
    // for null); the last known centroid once they have lifted.
    virtual gfx::Point location(const View* view) const;
    size_t numberOfTouches() const { return m_touches.size(); }
    gfx::Point location(size_t touchIndex, const View* view) const;
    const TouchSet& touches() const { return m_touches; }

    // Whether this recogniser, when it recognises, makes `other` fail, and
    // whether `other` recognising makes this one fail. Both true by default.
    virtual bool canPrevent(const GestureRecognizer& other) const;
    virtual bool canBePrevented(const GestureRecognizer& other) const;

protected:
    // Touch input, already recorded in touches() (ended ones are removed after
    // these return).
    virtual void touchesBegan(const TouchSet&, const Event&) {}
    virtual void touchesMoved(const TouchSet&, const Event&) {}
    virtual void touchesEnded(const TouchSet&, const Event&) {}
    virtual void touchesCancelled(const TouchSet&, const Event&) {}
    // Back to the initial state after a gesture; subclasses clear their own.
    virtual void reset() {}

    // Asks for a state change; the dispatcher decides as described above.
    void setState(State state);

    // The centroid of the given touches in window coordinates.
    static gfx::Point centroid(const TouchSet& touches);

private:
    friend class TouchDispatcher;
    friend class View;

    void attach(View* view) { m_view = view; }
    void commitState(State state);
    void sendActions();
    void resetState();
    bool isWaiting() const { return m_pendingState != State::Possible; }

    View* m_view{nullptr};
    State m_state{State::Possible};
    // A recognition held back until the recognisers this one requires fail.
    State m_pendingState{State::Possible};
    bool m_enabled{true};
    bool m_cancelsTouchesInView{true};
    bool m_delaysTouchesBegan{false};
    bool m_delaysTouchesEnded{true};
    std::vector<Action> m_actions;
    std::weak_ptr<GestureRecognizerDelegate> m_delegate;
    std::vector<std::weak_ptr<GestureRecognizer>> m_requiredToFail;
    TouchSet m_touches;
    // Every touch received since the last reset, lifted ones included.
    std::vector<std::int64_t> m_gestureTouchIds;
    gfx::Point m_lastCentroid;
};

} // namespace ui
