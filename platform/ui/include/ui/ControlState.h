#pragma once

namespace ui {

// The state of a control as a bit set. Normal is the empty set; per-state
// values (a button's title for Selected | Highlighted, say) are looked up by
// the exact set and fall back to Normal.
enum class ControlState : unsigned {
    Normal = 0,
    Highlighted = 1u << 0,
    Disabled = 1u << 1,
    Selected = 1u << 2,
};

constexpr ControlState operator|(ControlState a, ControlState b) {
    return ControlState(unsigned(a) | unsigned(b));
}
constexpr ControlState operator&(ControlState a, ControlState b) {
    return ControlState(unsigned(a) & unsigned(b));
}
constexpr ControlState& operator|=(ControlState& a, ControlState b) {
    return a = a | b;
}
// True when `state` has every bit of `bits` (and `bits` is not empty).
constexpr bool contains(ControlState state, ControlState bits) {
    return bits != ControlState::Normal && (state & bits) == bits;
}

} // namespace ui
