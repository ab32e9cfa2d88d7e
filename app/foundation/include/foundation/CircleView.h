#pragma once

#include <ui/View.h>

#include <gfx/Color.h>

namespace foundation {

// A circular progress ring: a background ring in backColor and, over it, an arc in frontColor from
// 12 o'clock clockwise for `progress` of the turn. The ring's outer edge touches the shorter side. Set
// the properties, then ask for a redraw with setNeedsDisplay(). Main thread only.
class CircleView : public ui::View {
public:
    using ui::View::View;

    double progress() const { return m_progress; }
    void setProgress(double progress) { m_progress = progress; }
    const gfx::Color& frontColor() const { return m_frontColor; }
    void setFrontColor(gfx::Color color) { m_frontColor = std::move(color); }
    const gfx::Color& backColor() const { return m_backColor; }
    void setBackColor(gfx::Color color) { m_backColor = std::move(color); }
    double lineWidth() const { return m_lineWidth; }
    void setLineWidth(double width) { m_lineWidth = width; }

protected:
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

private:
    double m_progress{0};
    gfx::Color m_frontColor{gfx::Color::white()};
    gfx::Color m_backColor{gfx::Color::clear()};
    double m_lineWidth{4};
};

} // namespace foundation
