/*
 * Measures and draws text held either as a plain string with label-wide style or as an attributed
 * string; setting one form clears the other. Changes to text or style end in textDidChange(),
 * which drops the cached intrinsic size and asks for a new drawing. Measuring and drawing both lay
 * out effectiveText() anew, so they agree on font and style. Drawing also records whether the text
 * was cut off.
 */
#include <ui/Label.h>

#include <gfx/Context.h>
#include <gfx/TextLayout.h>

#include <cmath>

namespace ui {

namespace {

// The platform's label colour: black text in light appearance, white in dark.
gfx::Color labelColor() {
    return gfx::Color::dynamic(gfx::Color::black(), gfx::Color::white());
}

// A zero or negative extent means no limit here, which is how intrinsicContentSize() gets the
// natural size by asking for {0, 0}.
double noLimitIfNotPositive(double extent) {
    return extent > 0 ? extent : gfx::TextLayout::unlimited;
}

// Rounding up keeps a label sized to its own measurement wide enough: 20.3 becomes 21, where 20
// would wrap or cut the text.
gfx::Size roundedUp(gfx::Size size) {
    return {std::ceil(size.width), std::ceil(size.height)};
}

} // namespace

void Label::initialize() {
    View::initialize();
    m_textColor = labelColor();
    setUserInteractionEnabled(false);
    // The text is drawn at the bounds' size: a new size needs a new drawing.
    setContentMode(ContentMode::Redraw);
}

const std::string& Label::text() const {
    return m_attributedText ? m_attributedText->string() : m_text;
}

void Label::setText(std::string text) {
    m_attributedText.reset();
    m_text = std::move(text);
    textDidChange();
}

// Passing nullopt leaves the label empty, since the plain text is cleared as well.
void Label::setAttributedText(std::optional<gfx::AttributedString> text) {
    m_attributedText = std::move(text);
    m_text.clear();
    textDidChange();
}

// The font replaces those of single runs across the whole attributed text, and is kept for plain
// text set later.
void Label::setFont(gfx::Font font) {
    m_font = std::move(font);
    if (m_attributedText)
        m_attributedText->modifyAttributes(0, m_attributedText->length(),
                                           [&](gfx::TextAttributes& a) { a.font = m_font; });
    textDidChange();
}

void Label::setTextColor(gfx::Color color) {
    m_textColor = std::move(color);
    if (m_attributedText)
        m_attributedText->modifyAttributes(0, m_attributedText->length(),
                                           [&](gfx::TextAttributes& a) { a.foregroundColor = m_textColor; });
    textDidChange();
}

void Label::setTextAlignment(gfx::TextAlignment alignment) {
    m_alignment = alignment;
    if (m_attributedText)
        m_attributedText->modifyAttributes(0, m_attributedText->length(), [&](gfx::TextAttributes& a) {
            a.paragraphStyle.alignment = alignment;
        });
    textDidChange();
}

void Label::setLineBreakMode(gfx::LineBreakMode mode) {
    m_lineBreakMode = mode;
    if (m_attributedText)
        m_attributedText->modifyAttributes(0, m_attributedText->length(), [&](gfx::TextAttributes& a) {
            a.paragraphStyle.lineBreakMode = mode;
        });
    textDidChange();
}

void Label::setNumberOfLines(int lines) {
    m_numberOfLines = std::max(0, lines);
    textDidChange();
}

// Shrinking happens only while drawing, so the measured size stays valid and just a redraw is
// needed.
void Label::setAdjustsFontSizeToFitWidth(bool adjusts) {
    m_adjustsFontSize = adjusts;
    setNeedsDisplay();
}

// Both ends of the range, 0 and 1, switch shrinking off in drawText().
void Label::setMinimumScaleFactor(double factor) {
    m_minimumScaleFactor = std::clamp(factor, 0.0, 1.0);
    setNeedsDisplay();
}

void Label::textDidChange() {
    invalidateIntrinsicContentSize();
    setNeedsDisplay();
}

gfx::TextAttributes Label::baseAttributes() const {
    gfx::TextAttributes attributes;
    attributes.font = m_font;
    attributes.foregroundColor = m_textColor;
    attributes.paragraphStyle.alignment = m_alignment;
    attributes.paragraphStyle.lineBreakMode = m_lineBreakMode;
    return attributes;
}

// Works on a copy, so the label's font and colour fill gaps for this layout without being written
// into the stored text. Alignment and line breaking of an attributed text stay as they are.
gfx::AttributedString Label::effectiveText() const {
    if (!m_attributedText)
        return gfx::AttributedString(m_text, baseAttributes());
    gfx::AttributedString text = *m_attributedText;
    text.modifyAttributes(0, text.length(), [&](gfx::TextAttributes& a) {
        if (!a.font)
            a.font = m_font;
        if (!a.foregroundColor)
            a.foregroundColor = m_textColor;
    });
    return text;
}

gfx::Size Label::sizeThatFits(gfx::Size size) const {
    if (text().empty())
        return {0, 0};
    return roundedUp(gfx::TextLayout::measure(
        effectiveText(), {noLimitIfNotPositive(size.width), gfx::TextLayout::unlimited}, m_numberOfLines));
}

gfx::Size Label::intrinsicContentSize() const {
    return sizeThatFits({0, 0});
}

// The rectangle starts at the bounds' origin; the vertical centring of drawText() is not part of
// it.
gfx::Rect Label::textRect(const gfx::Rect& bounds, int lines) const {
    if (text().empty())
        return {bounds.origin, {0, 0}};
    gfx::Size size = gfx::TextLayout::measure(
        effectiveText(), {noLimitIfNotPositive(bounds.size.width), noLimitIfNotPositive(bounds.size.height)},
        lines);
    return {bounds.origin, size};
}

void Label::draw(gfx::Context& context, const gfx::Rect& rect) {
    drawText(context, rect);
}

void Label::drawText(gfx::Context& context, const gfx::Rect& rect) {
    m_truncated = false;
    if (text().empty())
        return;
    if (rect.size.width <= 0 || rect.size.height <= 0) {
        // Nothing of the text shows.
        m_truncated = true;
        return;
    }
    gfx::TextLayout layout(effectiveText(), rect.size, m_numberOfLines);
    // A label a little lower than its line still shows that line (centred, running over its edges),
    // rather than nothing at all.
    if (layout.lineCount() == 0)
        layout = gfx::TextLayout(effectiveText(), {rect.size.width, gfx::TextLayout::unlimited}, 1);
    // Shrinking is tried only once the text failed to fit at full size, and m_truncated is read
    // afterwards, so text that fits when shrunk does not count as truncated.
    if (m_adjustsFontSize && m_minimumScaleFactor > 0 && m_minimumScaleFactor < 1 && layout.isTruncated())
        layout = layout.scaled(layout.shrinkToFitScale(m_minimumScaleFactor));
    m_truncated = layout.isTruncated();
    double height = layout.size().height;
    // Centres the text vertically: a 20 high layout in a 40 high rectangle starts 10 below its
    // top. A taller layout gets a negative offset and overflows both edges equally.
    layout.draw(context, {rect.minX(), rect.minY() + (rect.size.height - height) / 2});
}

void Label::traitCollectionDidChange(const TraitCollection& previous) {
    View::traitCollectionDidChange(previous);
    // Dynamic text colours resolve against the new appearance.
    setNeedsDisplay();
}

} // namespace ui
