#pragma once

#include <ui/TextRange.h>

#include <gfx/AttributedString.h>

#include <string_view>

namespace ui {

// The editable text behind TextField and TextView: attributed text and a
// selection kept on character boundaries.
class TextBuffer {
public:
    const gfx::AttributedString& text() const { return m_text; }
    const std::string& string() const { return m_text.string(); }
    // Replaces everything; the insertion point goes to the end.
    void setText(gfx::AttributedString text);

    TextRange selection() const { return m_selection; }
    // Clamped to the text and widened to whole characters.
    void setSelection(TextRange range);
    TextRange clamped(TextRange range) const;

    // Puts `replacement` (with `attributes`) in place of `range`; the
    // insertion point follows the inserted text.
    void replace(TextRange range, std::string_view replacement, const gfx::TextAttributes& attributes);

    // What Backspace removes: the selection, else the character before the
    // insertion point (empty at the start).
    TextRange rangeForDeleteBackward() const;

    // Insertion-point moves by one character; a selection collapses to its
    // start (left) or end (right) first.
    void moveLeft();
    void moveRight();

private:
    gfx::AttributedString m_text;
    TextRange m_selection;
};

} // namespace ui
