/*
 * Shows and edits one line of text, kept with its selection in a TextBuffer, with a separate Caret
 * in the field's layer. Typing, deleting and clearing go through replace, which asks the delegate,
 * edits the buffer, refreshes the view and then reports the change; the setters skip both delegate
 * and events. Drawing, caret and touches share textOrigin, which depends on the m_scrollX that
 * layout keeps up to date. m_editing is set once the field is first responder and cleared by
 * endEditing, and it decides whether caret and selection show.
 */
#include <ui/Layer.h>
#include <ui/TextField.h>
#include <ui/TextFieldDelegate.h>
#include <ui/Touch.h>
#include <ui/Window.h>

#include "Caret.h"
#include "TextBuffer.h"

#include <gfx/Context.h>
#include <gfx/Path.h>
#include <gfx/TextLayout.h>

#include <algorithm>
#include <cmath>

namespace ui {

namespace {

constexpr double clearButtonSide = 19;
constexpr double clearButtonMargin = 6;
constexpr double caretWidth = 2;

// Breaks vanish without a space in their place: "a\nb" becomes "ab".
std::string withoutLineBreaks(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (char c : text)
        if (c != '\n' && c != '\r')
            result.push_back(c);
    return result;
}

gfx::Color placeholderColor() {
    return gfx::Color::grey(0.7);
}

} // namespace

TextField::TextField()
    : m_buffer(std::make_unique<TextBuffer>()), m_caret(std::make_unique<Caret>(caretBlinkInterval)) {}

TextField::TextField(const gfx::Rect& frame)
    : Control(frame), m_buffer(std::make_unique<TextBuffer>()),
      m_caret(std::make_unique<Caret>(caretBlinkInterval)) {}

TextField::~TextField() = default;

void TextField::initialize() {
    Control::initialize();
    // The caret needs the field's layer, so it is installed here and not in the constructors.
    m_caret->install(*layer());
    tintColorDidChange();
}

// ---- Text and look -----------------------------------------------------------------

const std::string& TextField::text() const {
    return m_buffer->string();
}

void TextField::setText(std::string_view text) {
    m_buffer->setText(gfx::AttributedString(withoutLineBreaks(text), typingAttributes()));
    // Layout then scrolls from the start to the insertion point, which the buffer has put at the
    // end.
    m_scrollX = 0;
    textDidChange();
}

const gfx::AttributedString& TextField::attributedText() const {
    return m_buffer->text();
}

void TextField::setAttributedText(gfx::AttributedString text) {
    m_buffer->setText(std::move(text));
    m_scrollX = 0;
    textDidChange();
}

gfx::TextAttributes TextField::typingAttributes() const {
    gfx::TextAttributes attributes = m_style.attributes();
    // A line too long for the field is clipped, as the user reaches the rest by scrolling.
    attributes.paragraphStyle.lineBreakMode = gfx::LineBreakMode::Clip;
    return attributes;
}

// Plain-text settings apply to the whole text, as they do for a label.
void TextField::setFont(const gfx::Font& font) {
    m_style.font = font;
    // Setting the same text again gives all of it the new attributes. It also drops those given by
    // setAttributedText and moves the insertion point to the end, as do the colour and alignment
    // setters.
    setText(std::string(text()));
}

gfx::Color TextField::textColor() const {
    return m_style.resolvedTextColor();
}

void TextField::setTextColor(std::optional<gfx::Color> color) {
    m_style.textColor = std::move(color);
    setText(std::string(text()));
}

void TextField::setTextAlignment(gfx::TextAlignment alignment) {
    m_style.alignment = alignment;
    setText(std::string(text()));
}

void TextField::setPlaceholder(std::string placeholder) {
    m_style.placeholder = std::move(placeholder);
    setNeedsDisplay();
}

void TextField::setClearButtonMode(ViewMode mode) {
    m_clearButtonMode = mode;
    // The mode decides how much width textRect leaves for the text, so scrolling must be worked
    // out again.
    setNeedsLayout();
    setNeedsDisplay();
}

TextRange TextField::selectedRange() const {
    return m_buffer->selection();
}

void TextField::setSelectedRange(TextRange range) {
    m_buffer->setSelection(range);
    selectionDidChange();
}

void TextField::textDidChange() {
    invalidateIntrinsicContentSize();
    setNeedsLayout();
    setNeedsDisplay();
    updateCaret();
}

void TextField::selectionDidChange() {
    restartBlink();
    setNeedsLayout();
    setNeedsDisplay();
    updateCaret();
}

// ---- Geometry -----------------------------------------------------------------------------

double TextField::lineHeight() const {
    return std::ceil(m_style.font.lineHeight());
}

bool TextField::showsClearButton() const {
    // Comes before the mode, so even Always shows no button in an empty field.
    if (text().empty())
        return false;
    switch (m_clearButtonMode) {
    case ViewMode::Never:
        return false;
    case ViewMode::WhileEditing:
        return m_editing;
    case ViewMode::UnlessEditing:
        return !m_editing;
    case ViewMode::Always:
        return true;
    }
    return false;
}

gfx::Rect TextField::clearButtonRect() const {
    gfx::Rect b = bounds();
    return {b.maxX() - clearButtonMargin - clearButtonSide, b.midY() - clearButtonSide / 2, clearButtonSide,
            clearButtonSide};
}

gfx::Rect TextField::textRect() const {
    gfx::Rect b = bounds();
    // Room is kept by mode, not by whether the button shows now, so the text doesn't jump when it
    // comes or goes. A field 200 wide keeps 200 - 19 - 12 = 169 for text.
    if (m_clearButtonMode != ViewMode::Never)
        b.size.width = std::max(0.0, b.width() - clearButtonSide - 2 * clearButtonMargin);
    return b;
}

gfx::Point TextField::textOrigin() const {
    gfx::Rect area = textRect();
    // Alignment counts only while the text fits: 100 points of text in 200 start at 50 when
    // centred and at 100 when right-aligned. Longer text starts at the left edge, less the scroll.
    double width = gfx::TextLayout(m_buffer->text()).size().width;
    double x = area.minX();
    if (width <= area.width()) {
        if (m_style.alignment == gfx::TextAlignment::Center)
            x += (area.width() - width) / 2;
        else if (m_style.alignment == gfx::TextAlignment::Right)
            x += area.width() - width;
    } else {
        x -= m_scrollX;
    }
    return {x, area.midY() - lineHeight() / 2};
}

gfx::Rect TextField::caretRect() const {
    gfx::TextLayout layout(m_buffer->text());
    gfx::Point origin = textOrigin();
    double x = origin.x;
    if (!text().empty())
        x += layout.caretRect(m_buffer->selection().location).minX();
    // After right-aligned text the insertion point lies on the area's edge, where the caret would
    // be clipped; it is pulled in by its own width.
    x = std::min(x, textRect().maxX() - caretWidth);
    // Rounds to half points: 10.3 becomes 10.5.
    return {std::round(x * 2) / 2, origin.y, caretWidth, lineHeight()};
}

bool TextField::isCaretVisible() const {
    return m_caret->isVisible();
}

void TextField::layoutSubviews() {
    // Scroll sideways so the insertion point stays in view.
    gfx::Rect area = textRect();
    gfx::TextLayout layout(m_buffer->text());
    double width = layout.size().width;
    if (width <= area.width()) {
        m_scrollX = 0;
    } else {
        double caret = text().empty() ? 0 : layout.caretRect(m_buffer->selection().location).minX();
        // With 150 points of text in an area of 100 and the insertion point at the end, the scroll
        // becomes 150 - 100 + 2 = 52, which just leaves room for the caret.
        if (caret - m_scrollX > area.width() - caretWidth)
            m_scrollX = caret - area.width() + caretWidth;
        if (caret - m_scrollX < 0)
            m_scrollX = caret;
        // After a deletion this pulls the text back, so no gap wider than the caret stays at its
        // right.
        m_scrollX = std::clamp(m_scrollX, 0.0, width - area.width() + caretWidth);
    }
    // Must follow the scroll, from which the caret's position is derived.
    updateCaret();
}

gfx::Size TextField::sizeThatFits(gfx::Size) const {
    // The reference keeps the chosen string alive, as the conditional yields a temporary.
    const auto& shown =
        text().empty() ? gfx::AttributedString(m_style.placeholder, typingAttributes()) : m_buffer->text();
    // The caret's width is added so that the insertion point has room after the last character.
    double width = std::ceil(gfx::TextLayout(shown).size().width) + caretWidth;
    if (m_clearButtonMode != ViewMode::Never)
        width += clearButtonSide + 2 * clearButtonMargin;
    return {width, lineHeight()};
}

gfx::Size TextField::intrinsicContentSize() const {
    return sizeThatFits({});
}

// ---- Drawing -------------------------------------------------------------------------------

void TextField::draw(gfx::Context& context, const gfx::Rect&) {
    gfx::Rect area = textRect();
    gfx::Point origin = textOrigin();
    context.save();
    // Keeps scrolled text out of the room for the clear button. The clip has to be lifted before
    // the button is drawn, as that lies outside this area.
    context.clip(area);
    if (text().empty()) {
        if (!m_style.placeholder.empty()) {
            auto attributes = typingAttributes();
            attributes.foregroundColor = placeholderColor();
            gfx::AttributedString shown(withoutLineBreaks(m_style.placeholder), attributes);
            double width = gfx::TextLayout(shown).size().width;
            double x = area.minX();
            // A placeholder wider than the area starts at its left edge, since the shift can't go
            // below zero.
            if (m_style.alignment == gfx::TextAlignment::Center)
                x += std::max(0.0, (area.width() - width) / 2);
            else if (m_style.alignment == gfx::TextAlignment::Right)
                x += std::max(0.0, area.width() - width);
            gfx::TextLayout(shown).draw(context, {x, origin.y});
        }
    } else {
        gfx::TextLayout layout(m_buffer->text());
        TextRange selection = m_buffer->selection();
        // Filled before the text is drawn, so the letters lie on top of the tint.
        if (m_editing && !selection.empty()) {
            double from = layout.caretRect(selection.location).minX();
            double to = layout.caretRect(selection.end()).minX();
            context.setFillColor(tintColor().withAlphaComponent(0.25));
            context.fillRect({origin.x + from, origin.y, to - from, lineHeight()});
        }
        layout.draw(context, origin);
    }
    context.restore();
    if (showsClearButton()) {
        gfx::Rect button = clearButtonRect();
        context.setFillColor(gfx::Color::grey(0.7));
        context.fillEllipse(button);
        context.setStrokeColor(gfx::Color::white());
        context.setLineWidth(1.5);
        context.setLineCap(gfx::LineCap::Round);
        // Insetting the 19-point button by 6 on each side leaves a cross 7 points wide.
        gfx::Rect cross = button.insetBy(6, 6);
        gfx::Path path;
        path.moveTo({cross.minX(), cross.minY()});
        path.lineTo({cross.maxX(), cross.maxY()});
        path.moveTo({cross.maxX(), cross.minY()});
        path.lineTo({cross.minX(), cross.maxY()});
        context.strokePath(path);
    }
}

void TextField::tintColorDidChange() {
    m_caret->setColor(tintColor());
    setNeedsDisplay();
}

// ---- Caret ---------------------------------------------------------------------------------

void TextField::updateCaret() {
    // A caret stands only for an insertion point: with characters selected, or outside editing, it
    // is stopped.
    if (m_editing && m_buffer->selection().empty())
        m_caret->setFrame(caretRect());
    else
        m_caret->stop();
}

// The caret is lit after every change and then blinks.
void TextField::restartBlink() {
    m_caret->restart(m_editing && m_buffer->selection().empty());
}

// ---- Editing ------------------------------------------------------------------------------

bool TextField::canBecomeFirstResponder() const {
    return isEnabled();
}

bool TextField::becomeFirstResponder() {
    if (isFirstResponder())
        return true;
    if (!canBecomeFirstResponder())
        return false;
    auto delegate = m_delegate.lock();
    // The delegate is asked before the base class, so a refusal leaves the focus where it was.
    if (delegate && !delegate->textFieldShouldBeginEditing(*this))
        return false;
    if (!Control::becomeFirstResponder())
        return false;
    // Set before selectionDidChange, which reads it to decide whether the caret shows.
    m_editing = true;
    m_buffer->setSelection({text().size(), 0});
    selectionDidChange();
    if (delegate)
        delegate->textFieldDidBeginEditing(*this);
    sendActions(ControlEvent::EditingDidBegin);
    return true;
}

bool TextField::resignFirstResponder() {
    // Read before the base class gives up the focus, as the answer changes with it.
    bool wasFirst = isFirstResponder();
    if (!Control::resignFirstResponder())
        return false;
    if (wasFirst || m_editing)
        endEditing();
    return true;
}

void TextField::endEditing() {
    if (!m_editing)
        return;
    // Cleared before the delegate and actions run, so a nested call returns at the top and the end
    // is reported only once.
    m_editing = false;
    m_caret->stop();
    setNeedsLayout();
    setNeedsDisplay();
    if (auto delegate = m_delegate.lock())
        delegate->textFieldDidEndEditing(*this);
    sendActions(ControlEvent::EditingDidEnd);
}

void TextField::willMoveToWindow(Window* newWindow) {
    Control::willMoveToWindow(newWindow);
    // A field taken out of its window while editing gives up the focus, so the delegate still
    // hears that editing ended.
    if (!newWindow && m_editing)
        resignFirstResponder();
}

bool TextField::replace(TextRange range, std::string_view replacement) {
    // Clamped and cleaned first, so the delegate judges the very range and text that will be used.
    range = m_buffer->clamped(range);
    std::string cleaned = withoutLineBreaks(replacement);
    if (auto delegate = m_delegate.lock();
        delegate && !delegate->textFieldShouldChangeCharacters(*this, range, cleaned))
        return false;
    // Typed text takes the look of the text before it.
    gfx::TextAttributes attributes =
        text().empty() ? typingAttributes()
                       : m_buffer->text().attributesAt(range.location > 0 ? range.location - 1 : 0);
    // Text put in at byte 5 takes the attributes at byte 4; at the start it takes those of the
    // first character, and in an empty field the typing attributes.
    m_buffer->replace(range, cleaned, attributes);
    textDidChange();
    selectionDidChange();
    // Observers are told last, when text, selection and caret already agree.
    if (auto delegate = m_delegate.lock())
        delegate->textFieldDidChange(*this);
    sendActions(ControlEvent::EditingChanged);
    return true;
}

void TextField::insertText(std::string_view text) {
    // Only a lone break counts as Return; breaks within longer text are stripped by replace.
    if (text == "\n" || text == "\r") {
        auto delegate = m_delegate.lock();
        if (delegate && !delegate->textFieldShouldReturn(*this))
            return;
        // Asked before the actions run, as these may add or remove targets. Without any target for
        // this event, Return leaves the field in editing.
        bool resigns = hasActions(ControlEvent::EditingDidEndOnExit);
        sendActions(ControlEvent::EditingDidEndOnExit);
        if (resigns)
            resignFirstResponder();
        return;
    }
    replace(m_buffer->selection(), text);
}

void TextField::deleteBackward() {
    TextRange range = m_buffer->rangeForDeleteBackward();
    // At the start of the text there is nothing to remove, so neither delegate nor actions hear of
    // it.
    if (range.empty())
        return;
    replace(range, {});
}

void TextField::handleKeyCommand(KeyCommand command) {
    switch (command) {
    case KeyCommand::Left:
        m_buffer->moveLeft();
        break;
    case KeyCommand::Right:
        m_buffer->moveRight();
        break;
    case KeyCommand::Up:
    // With a single line, Up can only mean its start, and Down below its end.
    case KeyCommand::Home:
        m_buffer->setSelection({0, 0});
        break;
    case KeyCommand::Down:
    case KeyCommand::End:
        m_buffer->setSelection({text().size(), 0});
        break;
    }
    selectionDidChange();
}

void TextField::clearText() {
    if (auto delegate = m_delegate.lock(); delegate && !delegate->textFieldShouldClear(*this))
        return;
    // The replacement asks the delegate a second time, through textFieldShouldChangeCharacters, so
    // either answer can stop the clearing.
    replace({0, text().size()}, {});
}

void TextField::endTracking(const Touch* touch, const Event* event) {
    Control::endTracking(touch, event);
    if (!touch || !isTouchInside())
        return;
    gfx::Point point = touch->location(this);
    // The target reaches 6 points past the button on each side, 31 by 31 in all. It is tested
    // before focus is taken, so clearing doesn't start editing.
    if (showsClearButton() && clearButtonRect().insetBy(-6, -6).contains(point)) {
        clearText();
        return;
    }
    if (!becomeFirstResponder())
        return;
    gfx::Point origin = textOrigin();
    gfx::TextLayout layout(m_buffer->text());
    // With one line only the horizontal place matters, so the height is fixed at its middle and a
    // touch above or below the text still finds a character.
    std::size_t index = text().empty() ? 0 : layout.characterIndex({point.x - origin.x, lineHeight() / 2});
    // Overrides the end position that becomeFirstResponder chose when this touch started the
    // editing.
    m_buffer->setSelection({index, 0});
    selectionDidChange();
}

} // namespace ui
