/*
 * Draws label text inside margins: setContentInset stores them and requests a redraw, and drawText
 * shrinks the rectangle before ui::Label draws.
 */
#include <foundation/BaseLabel.h>

namespace foundation {

void BaseLabel::setContentInset(const gfx::EdgeInsets& inset) {
    m_contentInset = inset;
    setNeedsDisplay();
}

void BaseLabel::drawText(gfx::Context& context, const gfx::Rect& rect) {
    const gfx::EdgeInsets& i = m_contentInset;
    ui::Label::drawText(context, {rect.x() + i.left, rect.y() + i.top, rect.width() - i.left - i.right,
                                  rect.height() - i.top - i.bottom});
}

} // namespace foundation
