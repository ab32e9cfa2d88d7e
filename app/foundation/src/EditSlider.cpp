/*
 * A slider with an adjustable track height, a larger touch area around its thumb and optional
 * thinning of drag updates. thumbRect stores each frame it computes in m_finalFrame, and the two
 * hit tests grow that stored frame, so the touch area follows the last computed thumb.
 */
#include <foundation/EditSlider.h>

#include <ui/Touch.h>

#include <cmath>

namespace foundation {

void EditSlider::setTrackHeight(std::optional<double> height) {
    m_trackHeight = height;
    setNeedsLayout();
}

gfx::Rect EditSlider::trackRect(const gfx::Rect& bounds) const {
    const double height = m_trackHeight.value_or(ui::Slider::trackRect(bounds).size.height);
    return {0, (bounds.size.height - height) / 2, bounds.size.width, height};
}

gfx::Rect EditSlider::thumbRect(const gfx::Rect& bounds, const gfx::Rect& trackRect, float value) const {
    gfx::Rect rect = ui::Slider::thumbRect(bounds, trackRect, value);
    const double range = std::abs(double(maximumValue()) - double(minimumValue()));
    // An empty range puts the thumb at the start instead of dividing by zero.
    const double fraction = range > 0 ? std::abs(double(value) - double(minimumValue())) / range : 0;
    // The thumb's centre spans the full width, so it overhangs by half at both ends. Width 200,
    // range 0 to 100, value 25 and a thumb 20 wide give x = 40.
    rect.origin.x = bounds.size.width * fraction - rect.size.width / 2;
    m_finalFrame = rect;
    return rect;
}

gfx::Rect EditSlider::expandedThumbFrame() const {
    // Negative insets grow the frame, half the extra size on each side.
    return m_finalFrame.insetBy(-m_expandSize.width / 2, -m_expandSize.height / 2);
}

bool EditSlider::pointInside(gfx::Point point, const ui::Event* event) const {
    if (ui::Slider::pointInside(point, event))
        return true;
    return expandedThumbFrame().contains(point);
}

ui::View* EditSlider::hitTest(gfx::Point point, const ui::Event* event) {
    ui::View* hit = ui::Slider::hitTest(point, event);
    if (hit == this)
        return hit;
    // A slider that cannot take touches keeps out of the way, grown area or not.
    const bool interactive = !isHidden() && isUserInteractionEnabled() && alpha() >= 0.01;
    if (interactive && expandedThumbFrame().contains(point))
        return this;
    return hit;
}

void EditSlider::touchesMoved(const ui::TouchSet& touches, const ui::Event& event) {
    if (m_triggerStep > 0 && m_lastTriggerPoint && !touches.empty()) {
        const gfx::Point location = touches.front()->location(this);
        // With step 0.1 and width 200, moves under 20 points are dropped. The stored point stays
        // as it was, so slow movement adds up until it passes the threshold.
        if (std::abs(location.x - m_lastTriggerPoint->x) < bounds().size.width * m_triggerStep)
            return;
    }
    if (!touches.empty())
        m_lastTriggerPoint = touches.front()->location(this);
    else
        m_lastTriggerPoint.reset();
    ui::Slider::touchesMoved(touches, event);
}

} // namespace foundation
