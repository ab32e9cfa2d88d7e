/*
 * Shows one styled text in a view. New data builds a text layout wrapped to the view's width less
 * the padding, drawing hands that layout to the data, and a layout pass rebuilds it once the wrap
 * width differs.
 */
#include <text/Render/TextKitRender.h>

#include <gfx/AttributedString.h>
#include <gfx/Context.h>

namespace text {

TextKitRender::TextKitRender() = default;

TextKitRender::TextKitRender(const gfx::Rect& frame) : ui::View(frame) {}

void TextKitRender::initialize() {
    ui::View::initialize();
    setBackgroundColor(gfx::Color::clear());
}

void TextKitRender::setData(std::optional<TextRenderData> data) {
    m_data = std::move(data);
    if (m_data) {
        relayout();
        setNeedsDisplay();
    }
}

void TextKitRender::relayout() {
    m_wrapWidth = wrapWidth();
    if (!m_data)
        return;
    m_layout.emplace(gfx::AttributedString(m_data->title, m_data->attributes),
                     gfx::Size{m_wrapWidth, gfx::TextLayout::unlimited});
}

double TextKitRender::wrapWidth() const {
    // Padding counts on both sides: a width of 200 with padding 10 wraps at 180.
    return bounds().width() - (m_data ? 2 * m_data->padding : 0);
}

void TextKitRender::layoutSubviews() {
    ui::View::layoutSubviews();
    // A change of height alone keeps the layout.
    if (wrapWidth() != m_wrapWidth)
        relayout();
}

void TextKitRender::draw(gfx::Context& context, const gfx::Rect& rect) {
    if (m_data && m_layout && !m_data->title.empty()) {
        m_data->draw(context, false, rect, 1, 0, 1, *m_layout);
        return;
    }
    context.clearRect(rect);
}

} // namespace text
