#pragma once

#include <ui/Control.h>
#include <ui/TextRange.h>
#include <ui/TextStyle.h>

#include <gfx/AttributedString.h>
#include <gfx/Color.h>
#include <gfx/Font.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace ui {

class Caret;
class TextBuffer;
class TextFieldDelegate;

// A one-line editable text. Tapping it makes it the first responder (the
// keyboard comes up) and places the insertion point; typed text replaces the
// selection, Backspace deletes the selection or the character before the
// insertion point, the arrow, Home and End keys move it. Line breaks typed or
// pasted are dropped; a lone "\n" is the Return key.
//
// Every change the user makes is first offered to the delegate
// (textFieldShouldChangeCharacters), then reported to it (textFieldDidChange)
// and sent as EditingChanged; becoming and resigning first responder send
// EditingDidBegin and EditingDidEnd, the Return key EditingDidEndOnExit (the
// field then resigns when some action listens for that event). Setting the
// text in code reports nothing. The caret blinks on the run loop's clock
// while the field edits. Create with make<TextField>().
class TextField : public Control {
public:
    TextField();
    explicit TextField(const gfx::Rect& frame);
    ~TextField() override;

    // The text without attributes; setting it gives the whole text the
    // field's font, colour and alignment.
    const std::string& text() const;
    void setText(std::string_view text);
    const gfx::AttributedString& attributedText() const;
    void setAttributedText(gfx::AttributedString text);

    // Look of text set or typed from now on (and of all plain text now).
    const gfx::Font& font() const { return m_style.font; }
    void setFont(const gfx::Font& font);
    // Black when unset.
    gfx::Color textColor() const;
    void setTextColor(std::optional<gfx::Color> color);
    gfx::TextAlignment textAlignment() const { return m_style.alignment; }
    void setTextAlignment(gfx::TextAlignment alignment);

    // Shown in grey while the text is empty.
    const std::string& placeholder() const { return m_style.placeholder; }
    void setPlaceholder(std::string placeholder);

    enum class ViewMode { Never, WhileEditing, UnlessEditing, Always };
    // When the clear button (a circled cross at the right end) shows; it
    // shows only over non-empty text.
    ViewMode clearButtonMode() const { return m_clearButtonMode; }
    void setClearButtonMode(ViewMode mode);

    bool isEditing() const { return m_editing; }
    // The selection; an empty range is the insertion point. Clamped to the
    // text and widened to whole characters.
    TextRange selectedRange() const;
    void setSelectedRange(TextRange range);

    std::weak_ptr<TextFieldDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<TextFieldDelegate> delegate) { m_delegate = std::move(delegate); }

    // Replaces `range` as typing would (asks and tells the delegate, sends
    // EditingChanged). False when the delegate refused.
    bool replace(TextRange range, std::string_view replacement);

    // The caret's rectangle in the field's space while editing with an
    // insertion point, and whether it is lit now (it blinks).
    gfx::Rect caretRect() const;
    bool isCaretVisible() const;
    static constexpr double caretBlinkInterval = 0.5;

    // Responder.
    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isTextInput() const override { return true; }
    void insertText(std::string_view text) override;
    void deleteBackward() override;
    void handleKeyCommand(KeyCommand command) override;

    gfx::Size sizeThatFits(gfx::Size size) const override;
    gfx::Size intrinsicContentSize() const override;

protected:
    void initialize() override;
    void layoutSubviews() override;
    void draw(gfx::Context& context, const gfx::Rect& rect) override;
    void willMoveToWindow(Window* newWindow) override;
    void tintColorDidChange() override;
    void endTracking(const Touch* touch, const Event* event) override;

private:
    gfx::TextAttributes typingAttributes() const;
    gfx::Rect textRect() const;
    bool showsClearButton() const;
    gfx::Rect clearButtonRect() const;
    // Where the text is drawn: its left edge (after alignment and horizontal
    // scrolling) and top, in the field's space.
    gfx::Point textOrigin() const;
    double lineHeight() const;
    void textDidChange();
    void selectionDidChange();
    void endEditing();
    void restartBlink();
    void updateCaret();
    void clearText();

    std::unique_ptr<TextBuffer> m_buffer;
    TextStyle m_style{gfx::Font::systemFont(17)};
    ViewMode m_clearButtonMode{ViewMode::Never};
    std::weak_ptr<TextFieldDelegate> m_delegate;
    bool m_editing{false};
    double m_scrollX{0};
    std::unique_ptr<Caret> m_caret;
};

} // namespace ui
