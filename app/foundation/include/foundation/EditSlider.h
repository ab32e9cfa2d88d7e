#pragma once

#include <ui/Slider.h>

#include <gfx/Point.h>
#include <gfx/Rect.h>
#include <gfx/Size.h>

#include <optional>

namespace foundation {

// The editing screens' slider: an optional thin track across the full width, a thumb whose centre runs
// from the left edge to the right edge of the bounds, a touch area larger than the thumb, and a throttle
// that passes finger moves on only once the finger has travelled far enough. Main thread only.
class EditSlider : public ui::Slider {
public:
    using ui::Slider::Slider;

    // Height of the track; none keeps the platform's.
    std::optional<double> trackHeight() const { return m_trackHeight; }
    void setTrackHeight(std::optional<double> height);
    // How much the thumb's touch area is grown in total (half on each side).
    gfx::Size expandSize() const { return m_expandSize; }
    void setExpandSize(gfx::Size size) { m_expandSize = size; }
    // The thumb rectangle last computed (zero before the first layout).
    const gfx::Rect& finalFrame() const { return m_finalFrame; }
    // Minimum horizontal travel between two moves that are passed on, as a fraction of the width; 0 or
    // less passes every move on.
    double triggerStep() const { return m_triggerStep; }
    void setTriggerStep(double step) { m_triggerStep = step; }
    // Where the last move that was passed on happened. Kept across drags: the first move of a drag is
    // measured from the last one of the drag before.
    const std::optional<gfx::Point>& lastTriggerPoint() const { return m_lastTriggerPoint; }

    gfx::Rect trackRect(const gfx::Rect& bounds) const override;
    gfx::Rect thumbRect(const gfx::Rect& bounds, const gfx::Rect& trackRect, float value) const override;
    bool pointInside(gfx::Point point, const ui::Event* event) const override;
    ui::View* hitTest(gfx::Point point, const ui::Event* event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event& event) override;

private:
    gfx::Rect expandedThumbFrame() const;

    std::optional<double> m_trackHeight;
    gfx::Size m_expandSize{30, 30};
    // Written by the thumb-rectangle computation, which the platform asks for on every layout.
    mutable gfx::Rect m_finalFrame;
    double m_triggerStep{0};
    std::optional<gfx::Point> m_lastTriggerPoint;
};

} // namespace foundation
