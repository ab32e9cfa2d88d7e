#pragma once

#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/View.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace ui {

// A view that turns touches into events for its targets (target-action) and
// has a state: enabled, selected, and highlighted while a finger presses it.
//
// Touches drive tracking: the first finger down in the control highlights it,
// calls beginTracking() and sends TouchDown; each move updates the highlight to
// whether the finger is inside (pointInside(), so an enlarged touch area
// counts), calls continueTracking() while tracking and sends the drag events;
// lifting sends TouchUpInside or TouchUpOutside after endTracking(); a
// cancelled touch calls cancelTracking() and sends TouchCancel. A disabled
// control ignores touches. Actions run on the main thread, in the order they
// were added. Create with make<T>().
class Control : public View {
public:
    using View::View;

    using Action = std::function<void(Control& sender)>;
    using ActionId = std::uint64_t;

    // Runs `action` for any of `events`. Returns an id for removeAction().
    ActionId addAction(ControlEvent events, Action action);
    // Calls `method` on `target` for any of `events` while the target lives
    // (it is held weakly).
    template <class T> ActionId addTarget(T& target, void (T::*method)(), ControlEvent events) {
        std::weak_ptr<T> weak = target.template weakAs<T>();
        return addTargetAction(&target, events, [weak, method](Control&) {
            if (auto strong = weak.lock())
                ((*strong).*method)();
        });
    }
    // The same for a method taking the sender (a Control or a subclass: it is
    // not called for senders of another class).
    template <class T, class Sender>
    ActionId addTarget(T& target, void (T::*method)(Sender&), ControlEvent events) {
        std::weak_ptr<T> weak = target.template weakAs<T>();
        return addTargetAction(&target, events, [weak, method](Control& sender) {
            auto strong = weak.lock();
            auto* typed = dynamic_cast<Sender*>(&sender);
            if (strong && typed)
                ((*strong).*method)(*typed);
        });
    }
    void removeAction(ActionId id);
    // Removes `target`'s actions for `events` (null: every target's, and the
    // plain actions too). An action registered for several events keeps the
    // others.
    void removeTarget(const Object* target, ControlEvent events);
    // True when some action is registered for one of `events`.
    bool hasActions(ControlEvent events) const;

    // Runs the actions registered for any of `events`.
    void sendActions(ControlEvent events);

    // State.
    bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return m_selected; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return m_highlighted; }
    virtual void setHighlighted(bool highlighted);
    ControlState state() const;

    // True while a finger that went down in the control is being tracked.
    bool isTracking() const { return m_tracking; }
    // Whether the tracked finger is inside the touch area now.
    bool isTouchInside() const { return m_touchInside; }

    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

protected:
    // Tracking hooks. Returning false from beginTracking() or
    // continueTracking() stops the calls for this touch (the up events are
    // still sent). endTracking() gets null when the touch was cancelled.
    virtual bool beginTracking(const Touch& touch, const Event* event);
    virtual bool continueTracking(const Touch& touch, const Event* event);
    virtual void endTracking(const Touch* touch, const Event* event);
    virtual void cancelTracking(const Event* event);

    // Called after enabled, selected or highlighted changed.
    virtual void stateDidChange() {}

private:
    struct Registration {
        ActionId id;
        const Object* target;
        ControlEvent events;
        Action action;
    };
    ActionId addTargetAction(const Object* target, ControlEvent events, Action action);
    const Touch* trackedTouch(const TouchSet& touches) const;

    std::vector<Registration> m_actions;
    ActionId m_nextActionId{1};
    bool m_enabled{true};
    bool m_selected{false};
    bool m_highlighted{false};
    bool m_tracking{false};
    bool m_touchInside{false};
    // The finger being followed from touch-down to lift (0: none).
    std::int64_t m_touchId{0};
    bool m_hasTouch{false};
};

} // namespace ui
