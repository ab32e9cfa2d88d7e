/*
 * Turns touches into control events and runs the actions registered for them. One touch is
 * followed at a time: touchesBegan records its identifier, and the other handlers ignore sets that
 * do not contain it. Each handler updates the highlight, calls the tracking hooks that subclasses
 * may override, and sends its events through sendActions. Changes to the enabled, selected and
 * highlighted flags are reported through stateDidChange.
 */
#include <ui/Control.h>

#include <ui/Event.h>
#include <ui/Touch.h>

#include <algorithm>

namespace ui {

// Without a target, the action can be taken off by its id or by removeTarget with null, but not by
// naming a target.
Control::ActionId Control::addAction(ControlEvent events, Action action) {
    return addTargetAction(nullptr, events, std::move(action));
}

Control::ActionId Control::addTargetAction(const Object* target, ControlEvent events, Action action) {
    // Ids count upwards and are not handed out again on removal, which lets sendActions look an
    // action up by id.
    ActionId id = m_nextActionId++;
    m_actions.push_back({id, target, events, std::move(action)});
    return id;
}

void Control::removeAction(ActionId id) {
    std::erase_if(m_actions, [id](const Registration& r) { return r.id == id; });
}

void Control::removeTarget(const Object* target, ControlEvent events) {
    for (auto& registration : m_actions) {
        // Clears only the given bits: an action for TouchDown | TouchUpInside that loses TouchDown
        // still answers TouchUpInside. A null target matches every registration. Those left with
        // no events are erased below.
        if (!target || registration.target == target)
            registration.events = ControlEvent(unsigned(registration.events) & ~unsigned(events));
    }
    std::erase_if(m_actions, [](const Registration& r) { return unsigned(r.events) == 0; });
}

bool Control::hasActions(ControlEvent events) const {
    return std::any_of(m_actions.begin(), m_actions.end(),
                       [events](const Registration& r) { return intersects(r.events, events); });
}

void Control::sendActions(ControlEvent events) {
    // An action may add or remove actions, or release the control's last
    // owner: work from a copy and keep the control alive meanwhile.
    auto self = sharedAs<Control>();
    // Collects ids rather than actions, in order of registration. An action removed by an earlier
    // one is then skipped, and one added meanwhile waits for the next event.
    std::vector<ActionId> due;
    for (const auto& registration : m_actions) {
        if (intersects(registration.events, events))
            due.push_back(registration.id);
    }
    for (ActionId id : due) {
        auto it = std::find_if(m_actions.begin(), m_actions.end(),
                               [id](const Registration& r) { return r.id == id; });
        if (it == m_actions.end())
            continue;
        // Copied because the action may remove its own registration or add others, either of which
        // can destroy or move the stored one while it runs.
        Action action = it->action;
        action(*this);
    }
}

void Control::setEnabled(bool enabled) {
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    stateDidChange();
}

void Control::setSelected(bool selected) {
    if (m_selected == selected)
        return;
    m_selected = selected;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    stateDidChange();
}

ControlState Control::state() const {
    ControlState state = ControlState::Normal;
    if (m_highlighted)
        state |= ControlState::Highlighted;
    if (!m_enabled)
        state |= ControlState::Disabled;
    if (m_selected)
        state |= ControlState::Selected;
    return state;
}

// ---- Tracking ----------------------------------------------------------------

bool Control::beginTracking(const Touch&, const Event*) {
    // An override that returns false gets no further continueTracking, endTracking or
    // cancelTracking for this touch; the control events are still sent.
    return true;
}

bool Control::continueTracking(const Touch&, const Event*) {
    return true;
}

void Control::endTracking(const Touch*, const Event*) {}

// Cancelling counts as ending without a touch unless overridden, so an endTracking override must
// accept null.
void Control::cancelTracking(const Event* event) {
    endTracking(nullptr, event);
}

const Touch* Control::trackedTouch(const TouchSet& touches) const {
    for (const auto& touch : touches) {
        if (touch->identifier() == m_touchId)
            return touch.get();
    }
    return nullptr;
}

void Control::touchesBegan(const TouchSet& touches, const Event& event) {
    // A second finger is ignored while one is followed. Only the start checks m_enabled, so a
    // touch already under way runs to its end after the control is disabled.
    if (!m_enabled || m_hasTouch || touches.empty())
        return;
    auto self = sharedAs<Control>();
    const Touch& touch = *touches.front();
    m_hasTouch = true;
    m_touchId = touch.identifier();
    m_touchInside = true;
    setHighlighted(true);
    m_tracking = beginTracking(touch, &event);
    // The second tap of a double tap sends TouchDown and TouchDownRepeat together, so an action
    // registered for both runs once.
    sendActions(touch.tapCount() > 1 ? ControlEvent::TouchDown | ControlEvent::TouchDownRepeat
                                     : ControlEvent::TouchDown);
}

void Control::touchesMoved(const TouchSet& touches, const Event& event) {
    const Touch* touch = m_hasTouch ? trackedTouch(touches) : nullptr;
    if (!touch)
        return;
    auto self = sharedAs<Control>();
    bool wasInside = m_touchInside;
    m_touchInside = pointInside(touch->location(this), &event);
    setHighlighted(m_touchInside);
    if (m_tracking)
        m_tracking = continueTracking(*touch, &event);
    ControlEvent events = m_touchInside ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside;
    // Crossing the edge adds to the drag event: sliding out sends TouchDragOutside | TouchDragExit
    // in one call.
    if (wasInside != m_touchInside)
        events = events | (m_touchInside ? ControlEvent::TouchDragEnter : ControlEvent::TouchDragExit);
    sendActions(events);
}

void Control::touchesEnded(const TouchSet& touches, const Event& event) {
    const Touch* touch = m_hasTouch ? trackedTouch(touches) : nullptr;
    if (!touch)
        return;
    auto self = sharedAs<Control>();
    m_touchInside = pointInside(touch->location(this), &event);
    bool wasTracking = m_tracking;
    // Cleared before the hooks and actions run, so that they find the touch already finished;
    // wasTracking remembers whether endTracking is due.
    m_tracking = false;
    m_hasTouch = false;
    if (wasTracking)
        endTracking(touch, &event);
    setHighlighted(false);
    sendActions(m_touchInside ? ControlEvent::TouchUpInside : ControlEvent::TouchUpOutside);
    m_touchInside = false;
}

// Ends the touch as touchesEnded does, but through cancelTracking and with TouchCancel alone, so
// actions for TouchUpInside, such as a menu row's, do not run.
void Control::touchesCancelled(const TouchSet& touches, const Event& event) {
    if (!m_hasTouch || !trackedTouch(touches))
        return;
    auto self = sharedAs<Control>();
    bool wasTracking = m_tracking;
    m_tracking = false;
    m_hasTouch = false;
    m_touchInside = false;
    if (wasTracking)
        cancelTracking(&event);
    setHighlighted(false);
    sendActions(ControlEvent::TouchCancel);
}

} // namespace ui
