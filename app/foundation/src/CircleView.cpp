/*
 * Draws a progress ring: a full circle in the back colour, then an arc over it that covers the
 * progress share of a turn.
 */
#include <foundation/CircleView.h>

#include <gfx/Context.h>
#include <gfx/Path.h>

#include <algorithm>
#include <numbers>

namespace foundation {

void CircleView::draw(gfx::Context& context, const gfx::Rect& rect) {
    context.clearRect(rect);
    // A stroke straddles its path, so half the line width is kept inside: 100 by 80 with a line of
    // 10 gives radius 35 and an outer edge at 40.
    const double radius = (std::min(rect.size.width, rect.size.height) - m_lineWidth) / 2;
    const gfx::Point center{rect.size.width / 2, rect.size.height / 2};
    // 1.5π is 12 o'clock on a y-down screen; increasing angles turn clockwise.
    constexpr double kTop = 1.5 * std::numbers::pi;
    constexpr double kTurn = 2 * std::numbers::pi;

    context.save();
    context.setLineWidth(m_lineWidth);
    context.setLineCap(gfx::LineCap::Round);
    context.setLineJoin(gfx::LineJoin::Round);

    gfx::Path back;
    back.addArc(center, radius, kTop, kTop + kTurn, true);
    context.setStrokeColor(m_backColor);
    context.strokePath(back);

    gfx::Path front;
    // Progress 0.25 ends at 2π, which is 3 o'clock.
    front.addArc(center, radius, kTop, kTop + kTurn * m_progress, true);
    context.setStrokeColor(m_frontColor);
    context.strokePath(front);
    context.restore();
}

} // namespace foundation
