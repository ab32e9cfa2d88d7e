#pragma once

namespace ui {

// Keys that move the insertion point of the first responder (hosts send
// them from the arrow, Home and End keys). Backspace and Return travel as
// deleteBackward() and insertText("\n").
enum class KeyCommand {
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
};

} // namespace ui
