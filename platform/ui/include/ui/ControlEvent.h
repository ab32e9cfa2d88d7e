#pragma once

namespace ui {

// What a control reports to its targets, as a bit set: an action is
// registered for one or more events and runs when any of them happens.
enum class ControlEvent : unsigned {
    TouchDown = 1u << 0,
    // A touch down that is the second or later tap of a quick series.
    TouchDownRepeat = 1u << 1,
    // A tracked finger moved, inside or outside the control's touch area.
    TouchDragInside = 1u << 2,
    TouchDragOutside = 1u << 3,
    // A tracked finger crossed into or out of the touch area.
    TouchDragEnter = 1u << 4,
    TouchDragExit = 1u << 5,
    TouchUpInside = 1u << 6,
    TouchUpOutside = 1u << 7,
    TouchCancel = 1u << 8,
    ValueChanged = 1u << 12,
    EditingDidBegin = 1u << 16,
    EditingChanged = 1u << 17,
    EditingDidEnd = 1u << 18,
    // Editing ended with the return key.
    EditingDidEndOnExit = 1u << 19,

    AllTouchEvents = 0x0fffu,
    AllEditingEvents = 0x000f0000u,
    AllEvents = 0xffffffffu,
};

constexpr ControlEvent operator|(ControlEvent a, ControlEvent b) {
    return ControlEvent(unsigned(a) | unsigned(b));
}
constexpr ControlEvent operator&(ControlEvent a, ControlEvent b) {
    return ControlEvent(unsigned(a) & unsigned(b));
}
// True when the two sets share an event.
constexpr bool intersects(ControlEvent a, ControlEvent b) {
    return (unsigned(a) & unsigned(b)) != 0;
}

} // namespace ui
