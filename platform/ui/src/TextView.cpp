/*
 * Implements an editable, scrollable text area on top of a text buffer, a caret and cached
 * layouts. Taps, key commands and typed text change the buffer; textDidChange() then drops the
 * layouts and measures again, and selectionDidChange() restarts the caret and scrolls to it. After
 * an edit they run in that order, because the caret's place is read from the new layout. Drawing
 * the text, measuring, hit testing and placing the caret share layout(), so they agree on where
 * lines break. The delegate is asked before a change and told after it.
 */
#include <ui/TapGestureRecognizer.h>
#include <ui/TextView.h>
#include <ui/TextViewDelegate.h>
#include <ui/Window.h>

#include "Caret.h"
#include "TextBuffer.h"

#include <gfx/Context.h>
#include <gfx/TextLayout.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

namespace {

// An empty text, or the empty last line after a final line break, is laid
// out with this invisible character, so that the caret there has the height
// and the aligned place of a line of the text's font.
constexpr std::string_view lineProbe = "\u200B";

constexpr double unlimited = gfx::TextLayout::unlimited;

gfx::Color placeholderColor() {
    return gfx::Color::grey(0.7);
}

// Zero, negative, NaN and infinite widths count as no limit. The negated comparison is what
// catches NaN, for which width > 0 is false.
bool isUnbounded(double width) {
    return !(width > 0) || !std::isfinite(width);
}

// Hosts may send Return as "\r"; the text keeps "\n" only.
std::string withNewlines(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            result.push_back('\n');
            // A "\r\n" pair is one line break: in "a\r\nb" the '\r' writes '\n' and the '\n' after
            // it is skipped, giving "a\nb", while "\r\r" gives two breaks.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            result.push_back(text[i]);
        }
    }
    return result;
}

// Rounded up so that a fraction of a line is not cut off: 33.2 becomes 34.
double textHeight(const gfx::TextLayout& layout) {
    return std::ceil(layout.size().height);
}

} // namespace

// Layouts for the two widths in use at a time (the view's own, and the one
// the last sizeThatFits() asked about); emptied whenever the text or its look
// changes.
struct TextView::LayoutCache {
    struct Entry {
        double width;
        // Held by pointer, so that a reference given out by layout() survives the vector moving
        // its entries. It ends when the entry is pushed out or the cache is dropped.
        std::unique_ptr<gfx::TextLayout> layout;
    };
    std::vector<Entry> entries;
};

TextView::TextView()
    : m_buffer(std::make_unique<TextBuffer>()), m_caret(std::make_unique<Caret>(caretBlinkInterval)) {}

TextView::TextView(const gfx::Rect& frame)
    : ScrollView(frame), m_buffer(std::make_unique<TextBuffer>()),
      m_caret(std::make_unique<Caret>(caretBlinkInterval)) {}

// Defined where TextBuffer, Caret and LayoutCache are complete types, which deleting them through
// unique_ptr needs.
TextView::~TextView() = default;

void TextView::initialize() {
    ScrollView::initialize();
    m_caret->install(*layer());
    tintColorDidChange();
    // A strong pointer in the callback would tie the view and its recogniser into a cycle that is
    // never freed.
    std::weak_ptr<TextView> weak = sharedAs<TextView>();
    auto tap = make<TapGestureRecognizer>();
    tap->addTarget([weak](GestureRecognizer& recognizer) {
        auto self = weak.lock();
        if (self && recognizer.state() == GestureRecognizer::State::Recognized)
            self->handleTap(recognizer.location(self.get()));
    });
    addGestureRecognizer(tap);
    // The drawn text sits in content space: a new offset needs a new picture.
    // The observer lives in this view, so `this` outlives it.
    addContentOffsetObserver([this](ScrollView&) { setNeedsDisplay(); });
    updateContentSize();
}

// ---- Text and look ------------------------------------------------------------------

const std::string& TextView::text() const {
    return m_buffer->string();
}

// The whole text takes the look of the view's style, so attributes set on parts of the earlier
// text are lost.
void TextView::setText(std::string_view text) {
    setAttributedText(gfx::AttributedString(std::string(text), defaultAttributes()));
}

const gfx::AttributedString& TextView::attributedText() const {
    return m_buffer->text();
}

void TextView::setAttributedText(gfx::AttributedString text) {
    m_buffer->setText(std::move(text));
    // Typing attributes were chosen for a place in the old text, so they go with it. The delegate
    // is not told of a text set by the program.
    m_typingAttributes.reset();
    textDidChange();
    selectionDidChange(false);
}

gfx::TextAttributes TextView::defaultAttributes() const {
    return m_style.attributes();
}

// Attributes set explicitly win, then the style for an empty text, then the look of the character
// before the insertion point: at location 5 index 4 is read, at location 0 index 0.
gfx::TextAttributes TextView::typingAttributes() const {
    if (m_typingAttributes)
        return *m_typingAttributes;
    if (text().empty())
        return defaultAttributes();
    std::size_t location = m_buffer->selection().location;
    return m_buffer->text().attributesAt(location > 0 ? location - 1 : 0);
}

void TextView::setTypingAttributes(gfx::TextAttributes attributes) {
    m_typingAttributes = std::move(attributes);
    // An empty text is laid out with the typing attributes, so its height and caret follow them. A
    // text with characters has its own attributes and needs no new layout.
    if (text().empty())
        textDidChange();
}

void TextView::applyToAllText(const std::function<void(gfx::TextAttributes&)>& change) {
    if (!text().empty()) {
        // The characters stay the same, so the selection still fits and is put back after the
        // buffer takes the changed copy.
        TextRange selection = m_buffer->selection();
        gfx::AttributedString changed = m_buffer->text();
        changed.modifyAttributes(0, changed.length(), change);
        m_buffer->setText(std::move(changed));
        m_buffer->setSelection(selection);
    }
    // Pending typing attributes get the same change, or the next typed character would still have
    // the old look.
    if (m_typingAttributes)
        change(*m_typingAttributes);
    textDidChange();
}

void TextView::setFont(const gfx::Font& font) {
    m_style.font = font;
    applyToAllText([&](gfx::TextAttributes& a) { a.font = font; });
}

gfx::Color TextView::textColor() const {
    return m_style.resolvedTextColor();
}

void TextView::setTextColor(std::optional<gfx::Color> color) {
    m_style.textColor = std::move(color);
    // The runs store a concrete colour even when none is given, so the resolved one is taken after
    // the style has changed.
    gfx::Color resolved = textColor();
    applyToAllText([&](gfx::TextAttributes& a) { a.foregroundColor = resolved; });
}

void TextView::setTextAlignment(gfx::TextAlignment alignment) {
    m_style.alignment = alignment;
    applyToAllText([&](gfx::TextAttributes& a) { a.paragraphStyle.alignment = alignment; });
}

void TextView::setPlaceholder(std::string placeholder) {
    m_style.placeholder = std::move(placeholder);
    setNeedsDisplay();
}

void TextView::setEditable(bool editable) {
    if (m_editable == editable)
        return;
    // Ends a running session without asking the delegate, which could otherwise refuse and leave a
    // view that is not editable in editing. The flag is cleared at once so that later resignations
    // ask again.
    if (!editable && isFirstResponder()) {
        m_endingWithoutAsking = true;
        resignFirstResponder();
        m_endingWithoutAsking = false;
    }
    m_editable = editable;
}

TextRange TextView::selectedRange() const {
    return m_buffer->selection();
}

void TextView::setSelectedRange(TextRange range) {
    TextRange before = m_buffer->selection();
    m_buffer->setSelection(range);
    // The stored selection is compared, not the argument, so a range that the buffer turns back
    // into the old one keeps the typing attributes.
    if (m_buffer->selection() != before)
        m_typingAttributes.reset();
    selectionDidChange(false);
}

void TextView::setTextContainerInset(const gfx::EdgeInsets& inset) {
    m_textContainerInset = inset;
    textDidChange();
}

void TextView::setLineFragmentPadding(double padding) {
    m_lineFragmentPadding = std::max(0.0, padding);
    textDidChange();
}

void TextView::setScrollEnabled(bool enabled) {
    ScrollView::setScrollEnabled(enabled);
    // An intrinsic height is reported only while scrolling is off, so this switch changes the
    // answer of intrinsicContentSize().
    invalidateIntrinsicContentSize();
}

// The base class stores the delegate. The result is empty if it is gone or is not a
// TextViewDelegate.
std::weak_ptr<TextViewDelegate> TextView::delegate() const {
    return std::dynamic_pointer_cast<TextViewDelegate>(ScrollView::delegate().lock());
}

void TextView::setDelegate(std::weak_ptr<TextViewDelegate> delegate) {
    ScrollView::setDelegate(std::move(delegate));
}

// Something the layout depends on changed (not reported to the delegate).
void TextView::textDidChange() {
    // Must come first: updateContentSize() and updateCaret() measure through the cache and would
    // otherwise see the old text.
    m_layout.reset();
    updateContentSize();
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
    updateCaret();
}

// Call after the new selection is in the buffer. Pass true for byUser only when the user caused
// the change, as that alone reports it to the delegate.
void TextView::selectionDidChange(bool byUser) {
    m_caret->restart(m_editing && m_buffer->selection().empty());
    updateCaret();
    setNeedsDisplay();
    if (m_editing && isScrollEnabled())
        scrollRangeToVisible(m_buffer->selection());
    if (byUser) {
        if (auto d = delegate().lock())
            d->textViewDidChangeSelection(*this);
    }
}

// ---- Geometry -----------------------------------------------------------------------

double TextView::textContainerWidth() const {
    return std::max(0.0, bounds().width() - m_textContainerInset.horizontal());
}

// Finds or builds the layout for one line width. The reference holds until the text or its look
// changes, or until newer widths push the entry out, so use it at once and don't store it.
const gfx::TextLayout& TextView::layout(double width) const {
    if (!m_layout)
        m_layout = std::make_unique<LayoutCache>();
    auto& entries = m_layout->entries;
    for (const auto& entry : entries)
        if (entry.width == width)
            return *entry.layout;
    gfx::AttributedString shown;
    if (text().empty()) {
        shown = gfx::AttributedString(std::string(lineProbe), typingAttributes());
    } else {
        // Works on a copy, as the probe appended below must not get into the buffer's own text.
        shown = m_buffer->text();
        // The empty line after a final line break takes the look of that break.
        if (text().back() == '\n')
            shown.append(lineProbe, shown.attributesAt(shown.length() - 1));
    }
    // The entry built first goes first, whether or not it was read since: with 200 and then 300
    // built, asking for 400 drops 200 and leaves 400 and 300.
    if (entries.size() >= 2)
        entries.pop_back();
    entries.insert(entries.begin(),
                   {width, std::make_unique<gfx::TextLayout>(std::move(shown), gfx::Size{width, unlimited})});
    return *entries.front().layout;
}

const gfx::TextLayout& TextView::currentLayout() const {
    // Line padding comes off both sides: a view 320 wide with horizontal insets of 16 in total and
    // a padding of 5 lays its text out at 320 - 16 - 10 = 294.
    return layout(std::max(0.0, textContainerWidth() - 2 * m_lineFragmentPadding));
}

// Where the layout's zero point lies in content space. Add it to go from layout to content
// coordinates, as drawing and the caret do, and subtract it for taps.
gfx::Point TextView::textOrigin() const {
    return {m_textContainerInset.left + m_lineFragmentPadding, m_textContainerInset.top};
}

void TextView::updateContentSize() {
    double width = bounds().width();
    double height = textHeight(currentLayout()) + m_textContainerInset.vertical();
    // The content is exactly as wide as the view, so only the height follows the text.
    setContentSize({width, height});
    // A shorter text must not leave the view scrolled past its end.
    if (!isDragging() && !isDecelerating()) {
        gfx::Point offset = contentOffset();
        double limit = maximumContentOffset().y;
        if (offset.y > limit)
            setContentOffset({offset.x, limit});
    }
}

// Offered 200 with an extra of 26, the text is laid out at 174. If its longest line uses 120.4,
// the result is 121 + 26 = 147 wide; it never exceeds the offered width.
gfx::Size TextView::sizeThatFits(gfx::Size size) const {
    double extra = m_textContainerInset.horizontal() + 2 * m_lineFragmentPadding;
    if (isUnbounded(size.width)) {
        const gfx::TextLayout& unbounded = layout(unlimited);
        // The probe's width does not count for an empty text, but its height does, so an empty
        // view still asks for one line.
        double used = text().empty() ? 0 : std::ceil(unbounded.size().width);
        return {used + extra, textHeight(unbounded) + m_textContainerInset.vertical()};
    }
    const gfx::TextLayout& bounded = layout(std::max(0.0, size.width - extra));
    double used = text().empty() ? 0 : std::ceil(bounded.size().width);
    return {std::min(size.width, used + extra), textHeight(bounded) + m_textContainerInset.vertical()};
}

gfx::Size TextView::intrinsicContentSize() const {
    if (isScrollEnabled())
        return {noIntrinsicMetric, noIntrinsicMetric};
    // The height depends on the line breaks and so on the present width. Before the view has a
    // width, the empty size passed at the end asks for the unwrapped text.
    double width = bounds().width();
    if (width > 0)
        return {noIntrinsicMetric, sizeThatFits({width, unlimited}).height};
    return sizeThatFits({});
}

gfx::Rect TextView::caretRect(std::size_t index) const {
    const gfx::TextLayout& laidOut = currentLayout();
    // An empty text is laid out as the probe alone, so whatever index is asked for, the caret
    // stands at its start.
    gfx::Rect caret = laidOut.caretRect(text().empty() ? 0 : index);
    gfx::Point origin = textOrigin();
    // Kept inside the view so that a caret at the end of a full line shows.
    double x = std::clamp(origin.x + caret.minX(), 0.0, std::max(0.0, bounds().width() - caretWidth));
    // The place is in content space, with x rounded to the nearest half: 10.3 doubles to 20.6,
    // rounds to 21 and gives 10.5.
    return {std::round(x * 2) / 2, origin.y + caret.minY(), caretWidth, caret.height()};
}

bool TextView::isCaretVisible() const {
    return m_caret->isVisible();
}

// Scrolls no further than needed to show the caret at the range's end; the start of a long range
// may stay out of view.
void TextView::scrollRangeToVisible(TextRange range) {
    range = m_buffer->clamped(range);
    gfx::Rect caret = caretRect(range.end());
    // On the first or last line the container inset comes into view too.
    double top = caret.minY() <= textOrigin().y + 0.5 ? 0 : caret.minY();
    double contentHeight = contentSize().height;
    double bottom =
        caret.maxY() >= contentHeight - m_textContainerInset.bottom - 0.5 ? contentHeight : caret.maxY();
    gfx::Point offset = contentOffset();
    double height = bounds().height();
    double y = offset.y;
    // In a view 100 high at offset 0, a caret from 130 to 150 gives y = 150 - 100 = 50. The test
    // for the top comes second and wins, so a line higher than the view shows its top.
    if (bottom > y + height)
        y = bottom - height;
    if (top < y)
        y = top;
    y = std::clamp(y, minimumContentOffset().y, maximumContentOffset().y);
    if (y != offset.y)
        setContentOffset({offset.x, y});
}

void TextView::layoutSubviews() {
    ScrollView::layoutSubviews();
    double width = bounds().width();
    // Line breaks depend on the width alone, so a new height or a scroll does not measure again.
    // The cache needs no reset, as its entries are found by width.
    if (width != m_laidOutWidth) {
        m_laidOutWidth = width;
        updateContentSize();
        invalidateIntrinsicContentSize();
        setNeedsDisplay();
    }
    updateCaret();
}

// ---- Drawing ------------------------------------------------------------------------

void TextView::draw(gfx::Context& context, const gfx::Rect&) {
    gfx::Point origin = textOrigin();
    if (text().empty()) {
        if (!m_style.placeholder.empty()) {
            // For an empty text the cached layout holds only the probe, so the placeholder gets a
            // layout of its own, in the look of the text to be typed except for the colour.
            gfx::TextAttributes attributes = typingAttributes();
            attributes.foregroundColor = placeholderColor();
            double width = std::max(0.0, textContainerWidth() - 2 * m_lineFragmentPadding);
            gfx::TextLayout(gfx::AttributedString(m_style.placeholder, attributes), {width, unlimited})
                .draw(context, origin);
        }
        return;
    }
    const gfx::TextLayout& laidOut = currentLayout();
    TextRange selection = m_buffer->selection();
    // Tests the first responder and not m_editing, so that a selection also shows in a text that
    // can be selected but not edited.
    if (isFirstResponder() && !selection.empty()) {
        gfx::Rect from = laidOut.caretRect(selection.location);
        gfx::Rect to = laidOut.caretRect(selection.end());
        context.setFillColor(tintColor().withAlphaComponent(0.25));
        // Each line the selection touches: from its start (or the line's) to
        // its end (or the line's).
        for (const gfx::Rect& line : laidOut.lineRects()) {
            // The half point of slack leaves out lines that merely touch the selection. For a
            // selection within the line from 20 to 40, the line above ends at 20 <= 20.5 and the
            // one below starts at 40 >= 39.5, so both are skipped.
            if (line.maxY() <= from.minY() + 0.5 || line.minY() >= to.maxY() - 0.5)
                continue;
            double left = std::abs(line.minY() - from.minY()) < 0.5 ? from.minX() : line.minX();
            double right = std::abs(line.minY() - to.minY()) < 0.5 ? to.minX() : line.maxX();
            if (right > left)
                context.fillRect({origin.x + left, origin.y + line.minY(), right - left, line.height()});
        }
    }
    // Drawn after the highlight, which would otherwise lie over the letters.
    laidOut.draw(context, origin);
}

void TextView::tintColorDidChange() {
    m_caret->setColor(tintColor());
    setNeedsDisplay();
}

// Moves the caret to match the layout and selection. Its blinking is restarted in
// selectionDidChange(), not here, as this also runs on each layout pass.
void TextView::updateCaret() {
    if (m_editing && m_buffer->selection().empty())
        m_caret->setFrame(caretRect(m_buffer->selection().location));
    else
        m_caret->stop();
}

// ---- Editing ------------------------------------------------------------------------

bool TextView::canBecomeFirstResponder() const {
    // A text that can only be selected may take focus too, but m_editing then stays false.
    return m_editable || m_selectable;
}

bool TextView::becomeFirstResponder() {
    if (isFirstResponder())
        return true;
    if (!window() || !canBecomeFirstResponder())
        return false;
    auto d = delegate().lock();
    // Asked before the base class moves the focus, so a refusal leaves nothing to undo. A view
    // that is not editable sends neither this question nor the notice below.
    if (m_editable && d && !d->textViewShouldBeginEditing(*this))
        return false;
    if (!ScrollView::becomeFirstResponder())
        return false;
    m_editing = m_editable;
    selectionDidChange(false);
    if (m_editing && d)
        d->textViewDidBeginEditing(*this);
    return true;
}

bool TextView::resignFirstResponder() {
    // Read before the base class gives up the status, as it decides afterwards whether there is a
    // session to close.
    bool wasFirst = isFirstResponder();
    if (wasFirst && m_editing && !m_endingWithoutAsking) {
        // A refusal keeps focus and editing as they are. The question is skipped while
        // m_endingWithoutAsking is set, when the session must end.
        if (auto d = delegate().lock(); d && !d->textViewShouldEndEditing(*this))
            return false;
    }
    if (!ScrollView::resignFirstResponder())
        return false;
    if (wasFirst || m_editing)
        endEditing();
    return true;
}

void TextView::endEditing() {
    bool wasEditing = m_editing;
    // Cleared before the delegate is told, so a call back into the view finds editing over, and a
    // second endEditing() sends no second notice.
    m_editing = false;
    m_caret->stop();
    setNeedsDisplay();
    if (wasEditing) {
        if (auto d = delegate().lock())
            d->textViewDidEndEditing(*this);
    }
}

void TextView::willMoveToWindow(Window* newWindow) {
    ScrollView::willMoveToWindow(newWindow);
    if (!newWindow && (m_editing || isFirstResponder())) {
        // Leaving the window ends editing whatever the delegate would say.
        m_endingWithoutAsking = true;
        resignFirstResponder();
        m_endingWithoutAsking = false;
        // Catches a base class that declined to resign, in which case resignFirstResponder()
        // returned before closing the session.
        if (m_editing)
            endEditing();
    }
}

// The path that typing and deleting share. The delegate sees the range already clamped and may
// refuse, which returns false with nothing changed. After an edit it hears of the selection first
// and of the text second.
bool TextView::replace(TextRange range, std::string_view replacement) {
    range = m_buffer->clamped(range);
    if (auto d = delegate().lock(); d && !d->textViewShouldChangeTextIn(*this, range, replacement))
        return false;
    // Text that replaces the selection or goes into an empty text takes the typing attributes.
    // Elsewhere it takes the look of the character before the range: for a range at 5, that of
    // index 4. This must be read before the buffer changes.
    gfx::TextAttributes attributes =
        range == m_buffer->selection() || text().empty()
            ? typingAttributes()
            : m_buffer->text().attributesAt(range.location > 0 ? range.location - 1 : 0);
    // Deleting everything keeps the look of what was there for what is typed next.
    if (!m_typingAttributes && range.location == 0 && range.length == text().size() && replacement.empty() &&
        !text().empty())
        m_typingAttributes = m_buffer->text().attributesAt(0);
    m_buffer->replace(range, replacement, attributes);
    textDidChange();
    selectionDidChange(true);
    // Looked up again, since the callbacks since the question may have replaced or released the
    // delegate.
    if (auto d = delegate().lock())
        d->textViewDidChange(*this);
    return true;
}

void TextView::insertText(std::string_view text) {
    if (!m_editable)
        return;
    // Line breaks are converted first, so that the delegate is asked about the very text that will
    // be stored. With an empty selection this is a plain insertion.
    replace(m_buffer->selection(), withNewlines(text));
}

void TextView::deleteBackward() {
    if (!m_editable)
        return;
    TextRange range = m_buffer->rangeForDeleteBackward();
    // An empty range means there is nothing to delete, and the delegate is not asked.
    if (!range.empty())
        replace(range, {});
}

void TextView::handleKeyCommand(KeyCommand command) {
    TextRange before = m_buffer->selection();
    switch (command) {
    case KeyCommand::Left:
        m_buffer->moveLeft();
        break;
    case KeyCommand::Right:
        m_buffer->moveRight();
        break;
    case KeyCommand::Up:
        moveVertically(-1);
        break;
    case KeyCommand::Down:
        moveVertically(1);
        break;
    case KeyCommand::Home:
        moveInLine(false);
        break;
    case KeyCommand::End:
        moveInLine(true);
        break;
    }
    // Typing attributes belong to the place where they were set, so a key that moves nothing, such
    // as Left at the start, keeps them.
    if (m_buffer->selection() != before)
        m_typingAttributes.reset();
    selectionDidChange(true);
}

// To the same place one line up or down; past the first line to the start,
// past the last to the end.
void TextView::moveVertically(int lines) {
    TextRange selection = m_buffer->selection();
    // A selection is left from the side of the movement: upwards from its start, downwards from
    // its end.
    std::size_t from = lines < 0 ? selection.location : selection.end();
    if (text().empty()) {
        m_buffer->setSelection({0, 0});
        return;
    }
    const gfx::TextLayout& laidOut = currentLayout();
    gfx::Rect caret = laidOut.caretRect(from);
    // One caret height from the caret's middle lands inside the next line when lines are equally
    // high: a caret from 20 to 40 moving up gives 30 - 20 = 10, within the line from 0 to 20.
    double y = caret.midY() + lines * caret.height();
    auto rects = laidOut.lineRects();
    if (y < rects.front().minY())
        m_buffer->setSelection({0, 0});
    else if (y > rects.back().maxY())
        m_buffer->setSelection({text().size(), 0});
    else
        m_buffer->setSelection({std::min(text().size(), laidOut.characterIndex({caret.minX(), y})), 0});
}

// To the start or the end of the line (between line breaks) holding the
// insertion point.
void TextView::moveInLine(bool toEnd) {
    const std::string& s = text();
    TextRange selection = m_buffer->selection();
    if (toEnd) {
        // In "ab\ncd" with the caret at 4 no break follows, so the end is 5. A caret already at a
        // break finds that same break and stays.
        std::size_t end = s.find('\n', selection.end());
        m_buffer->setSelection({end == std::string::npos ? s.size() : end, 0});
    } else {
        // The search starts before the caret, so a break just behind it counts: in "ab\ncd" from 4
        // it finds 2, and the line starts at 3. At location 0 there is nothing to search, and
        // location - 1 would wrap round to the largest index.
        std::size_t start =
            selection.location == 0 ? std::string::npos : s.rfind('\n', selection.location - 1);
        m_buffer->setSelection({start == std::string::npos ? 0 : start + 1, 0});
    }
}

void TextView::handleTap(gfx::Point point) {
    if (!m_editable && !m_selectable)
        return;
    // Focus comes first: if the delegate refuses editing, the insertion point stays where it was.
    if (!becomeFirstResponder())
        return;
    gfx::Point origin = textOrigin();
    // Capped at the text's size because the layout may end with the probe, which the text does not
    // contain.
    std::size_t index =
        std::min(text().size(), currentLayout().characterIndex({point.x - origin.x, point.y - origin.y}));
    TextRange before = m_buffer->selection();
    m_buffer->setSelection({index, 0});
    if (m_buffer->selection() != before)
        m_typingAttributes.reset();
    selectionDidChange(true);
}

} // namespace ui
