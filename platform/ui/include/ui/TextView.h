#pragma once

#include <ui/ScrollView.h>
#include <ui/TextRange.h>
#include <ui/TextStyle.h>

#include <gfx/AttributedString.h>
#include <gfx/Color.h>
#include <gfx/EdgeInsets.h>
#include <gfx/Font.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace gfx {
class TextLayout;
}

namespace ui {

class Caret;
class TextBuffer;
class TextViewDelegate;

// A multi-line editable text that scrolls. Tapping it makes it the first
// responder (the keyboard comes up) and puts the insertion point at the
// tapped character; typed text replaces the selection, Return inserts a line
// break, Backspace deletes the selection or the character before the
// insertion point, Left/Right move by character, Up/Down by line, Home/End to
// the ends of the current line (between line breaks).
//
// The text is laid out in a text container as wide as the view less the
// container inset, in lines as wide as the container less the line fragment
// padding at both ends; the content
// size is the laid-out height plus the inset, and while editing the view
// scrolls so the insertion point stays visible. With scrolling off the view
// reports the laid-out size as its intrinsic content size instead.
// sizeThatFits() measures with the same layout that draws.
//
// Every change the user makes is first offered to the delegate
// (textViewShouldChangeTextIn), then reported (textViewDidChange); setting
// the text in code reports nothing. The delegate also gets the scroll view's
// calls. Create with make<TextView>(). Main thread only.
class TextView : public ScrollView {
public:
    TextView();
    explicit TextView(const gfx::Rect& frame);
    ~TextView() override;

    // The text without attributes; setting it gives the whole text the
    // view's font, colour and alignment. The insertion point goes to the end.
    const std::string& text() const;
    void setText(std::string_view text);
    // The text with its attributes, kept as given (the paragraph style of the
    // first character aligns the whole text).
    const gfx::AttributedString& attributedText() const;
    void setAttributedText(gfx::AttributedString text);

    // Setting these changes that attribute over the whole text (keeping the
    // others) and in the typing attributes.
    const gfx::Font& font() const { return m_style.font; }
    void setFont(const gfx::Font& font);
    // Black when unset. A clear colour hides the text but not the caret.
    gfx::Color textColor() const;
    void setTextColor(std::optional<gfx::Color> color);
    gfx::TextAlignment textAlignment() const { return m_style.alignment; }
    void setTextAlignment(gfx::TextAlignment alignment);

    // The attributes typed text gets: those of the character before the
    // insertion point (the view's font, colour and alignment for an empty
    // text) unless set here; a set value holds until the selection is moved.
    gfx::TextAttributes typingAttributes() const;
    void setTypingAttributes(gfx::TextAttributes attributes);

    // Shown in grey, in the typing attributes' font and alignment, while the
    // text is empty.
    const std::string& placeholder() const { return m_style.placeholder; }
    void setPlaceholder(std::string placeholder);

    // A view that is not editable takes no typing and brings up no keyboard
    // (turning editing off ends an editing session without asking the
    // delegate); one that is neither editable nor selectable ignores taps.
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);
    bool isSelectable() const { return m_selectable; }
    void setSelectable(bool selectable) { m_selectable = selectable; }
    bool isEditing() const { return m_editing; }

    // The selection; an empty range is the insertion point. Clamped to the
    // text and widened to whole characters. Setting it reports nothing.
    TextRange selectedRange() const;
    void setSelectedRange(TextRange range);

    // Space around the text container inside the content.
    gfx::EdgeInsets textContainerInset() const { return m_textContainerInset; }
    void setTextContainerInset(const gfx::EdgeInsets& inset);
    // Space at both ends of every line inside the text container.
    static constexpr double defaultLineFragmentPadding = 5;
    double lineFragmentPadding() const { return m_lineFragmentPadding; }
    void setLineFragmentPadding(double padding);
    // Width of the text container: the view's width less the inset.
    double textContainerWidth() const;

    // Scrolling off also makes the view size itself to its text.
    void setScrollEnabled(bool enabled);

    std::weak_ptr<TextViewDelegate> delegate() const;
    void setDelegate(std::weak_ptr<TextViewDelegate> delegate);

    // Replaces `range` as typing would (asks and tells the delegate). False
    // when the delegate refused.
    bool replace(TextRange range, std::string_view replacement);

    // Scrolls the least needed to show the end of `range` (the caret there).
    void scrollRangeToVisible(TextRange range);

    // The caret's rectangle at a byte offset, in the view's (content) space.
    gfx::Rect caretRect(std::size_t index) const;
    // Whether the caret is lit now (it blinks while editing with an
    // insertion point).
    bool isCaretVisible() const;
    static constexpr double caretBlinkInterval = 0.5;
    static constexpr double caretWidth = 2;

    // Responder.
    bool canBecomeFirstResponder() const override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isTextInput() const override { return m_editable; }
    void insertText(std::string_view text) override;
    void deleteBackward() override;
    void handleKeyCommand(KeyCommand command) override;

    // The text laid out within the given width (unbounded when zero or
    // infinite): the widest line plus inset and padding, rounded up and at
    // most the given width, and the height of the lines (one for an empty
    // text) plus the inset. A view of that size lays the text out in the same
    // lines.
    gfx::Size sizeThatFits(gfx::Size size) const override;
    // With scrolling off, the fitted height for the current width (the
    // fitted size when the view has no width yet); none while scrolling.
    gfx::Size intrinsicContentSize() const override;

protected:
    void initialize() override;
    void layoutSubviews() override;
    void draw(gfx::Context& context, const gfx::Rect& rect) override;
    void willMoveToWindow(Window* newWindow) override;
    void tintColorDidChange() override;

private:
    // The text laid out in lines `width` wide (cached for the current text
    // and width), and as the view shows it.
    const gfx::TextLayout& layout(double width) const;
    const gfx::TextLayout& currentLayout() const;
    // Where the container's first line starts, in content space.
    gfx::Point textOrigin() const;
    gfx::TextAttributes defaultAttributes() const;
    void handleTap(gfx::Point point);
    void moveVertically(int lines);
    void moveInLine(bool toEnd);
    void textDidChange();
    void selectionDidChange(bool byUser);
    void updateContentSize();
    void updateCaret();
    void endEditing();
    void applyToAllText(const std::function<void(gfx::TextAttributes&)>& change);

    std::unique_ptr<TextBuffer> m_buffer;
    std::unique_ptr<Caret> m_caret;
    TextStyle m_style{gfx::Font::systemFont(12)};
    std::optional<gfx::TextAttributes> m_typingAttributes;
    gfx::EdgeInsets m_textContainerInset{8, 0, 8, 0};
    double m_lineFragmentPadding{defaultLineFragmentPadding};
    bool m_editable{true};
    bool m_selectable{true};
    bool m_editing{false};
    // Set while editing ends without asking the delegate (leaving the window,
    // editing turned off).
    bool m_endingWithoutAsking{false};
    double m_laidOutWidth{-1};

    struct LayoutCache;
    mutable std::unique_ptr<LayoutCache> m_layout;
};

} // namespace ui
