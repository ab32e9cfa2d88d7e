/*
 * A button whose image and title can be pinned to fixed rectangles and whose touch area can differ
 * from its bounds. A rectangle that is set replaces the one ui::Button computes; clearing it
 * restores that one.
 */
#include <foundation/BaseButton.h>

namespace foundation {

void BaseButton::setImageRect(std::optional<gfx::Rect> rect) {
    m_imageRect = rect;
    setNeedsLayout();
}

void BaseButton::setTitleRect(std::optional<gfx::Rect> rect) {
    m_titleRect = rect;
    setNeedsLayout();
}

// Positive insets shrink the touch area and negative ones enlarge it: -10 on the left and right of
// a button 20 wide accepts x from -10 up to, but not including, 30.
bool BaseButton::pointInside(gfx::Point point, const ui::Event*) const {
    const gfx::Rect b = bounds();
    const double left = b.minX() + m_edgeInsets.left;
    const double top = b.minY() + m_edgeInsets.top;
    const double right = b.maxX() - m_edgeInsets.right;
    const double bottom = b.maxY() - m_edgeInsets.bottom;
    return point.x >= left && point.x < right && point.y >= top && point.y < bottom;
}

gfx::Rect BaseButton::imageRect(const gfx::Rect& contentRect) const {
    return m_imageRect ? *m_imageRect : ui::Button::imageRect(contentRect);
}

gfx::Rect BaseButton::titleRect(const gfx::Rect& contentRect) const {
    return m_titleRect ? *m_titleRect : ui::Button::titleRect(contentRect);
}

} // namespace foundation
