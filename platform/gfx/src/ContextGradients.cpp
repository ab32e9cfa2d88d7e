/*
 * Paints a linear or radial gradient over the current clip with Cairo patterns. Each draw hands
 * Impl::render a callback that builds the pattern, adds the stops in colours resolved for the
 * context's style, and paints with the alpha it is given. When the colours are to run on past just
 * one end, the callback also clips the other side away. Those clips need no undoing here: render
 * restores the context, or closes the group, after the callback.
 */
#include <gfx/Context.h>
#include <gfx/Gradient.h>

#include "ContextImpl.h"
#include "ContextParts.h"

#include <cmath>

// Context: gradients.
namespace gfx {

using namespace context_parts;

namespace {

void addStops(cairo_pattern_t* pattern, const Gradient& gradient, UserInterfaceStyle style) {
    for (const auto& stop : gradient.stops()) {
        const auto c = stop.color.resolved(style).components();
        cairo_pattern_add_color_stop_rgba(pattern, stop.location, clamp01(c.red), clamp01(c.green),
                                          clamp01(c.blue), clamp01(c.alpha));
    }
}

// Clips away the half-plane beyond `from` in the direction away from `towards`.
void clipHalfPlane(cairo_t* cr, Point from, Point towards) {
    const double dx = towards.x - from.x;
    const double dy = towards.y - from.y;
    const double length = std::hypot(dx, dy);
    // Two equal points give no direction: nothing is clipped, and the division below is avoided.
    if (length == 0)
        return;
    const double ux = dx / length, uy = dy / length;
    // Far enough to cover the clip area, small enough for Cairo's fixed-point coordinates.
    double x0, y0, x1, y1;
    cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
    // From a corner of a 300 by 400 clip this is 2 * (500 + 0) + 1 = 1001, past the farthest
    // clipped point.
    const double far = 2 * (std::hypot(x1 - x0, y1 - y0) + std::hypot(from.x - x0, from.y - y0)) + 1;
    // The first side runs through `from` at right angles to the direction. From (0, 0) towards
    // (10, 0) the corners are (0, far), (0, -far), (far, -far) and (far, far), which keeps x >= 0.
    cairo_move_to(cr, from.x - uy * far, from.y + ux * far);
    cairo_line_to(cr, from.x + uy * far, from.y - ux * far);
    cairo_line_to(cr, from.x + uy * far + ux * far, from.y - ux * far + uy * far);
    cairo_line_to(cr, from.x - uy * far + ux * far, from.y + ux * far + uy * far);
    cairo_close_path(cr);
    cairo_clip(cr);
}

} // namespace

void Context::drawLinearGradient(const Gradient& gradient, Point start, Point end, GradientOptions options) {
    auto& impl = *m_impl;
    impl.render([&](cairo_t* cr, double alpha) {
        cairo_pattern_t* p = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
        addStops(p, gradient, impl.style);
        const bool before = options.drawsBeforeStart;
        const bool after = options.drawsAfterEnd;
        // Cairo has one extend mode for both ends, so padding for one side pads the other too, and
        // the clip below removes it.
        cairo_pattern_set_extend(p, before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
        if (before != after) {
            if (before)
                clipHalfPlane(cr, end, start);
            else
                clipHalfPlane(cr, start, end);
        }
        cairo_set_source(cr, p);
        cairo_paint_with_alpha(cr, alpha);
        cairo_pattern_destroy(p);
    });
}

void Context::drawRadialGradient(const Gradient& gradient, Point startCenter, double startRadius,
                                 Point endCenter, double endRadius, GradientOptions options) {
    auto& impl = *m_impl;
    impl.render([&](cairo_t* cr, double alpha) {
        cairo_pattern_t* p =
            cairo_pattern_create_radial(startCenter.x, startCenter.y, std::max(0.0, startRadius), endCenter.x,
                                        endCenter.y, std::max(0.0, endRadius));
        addStops(p, gradient, impl.style);
        const bool after = options.drawsAfterEnd;
        const bool before = options.drawsBeforeStart;
        cairo_pattern_set_extend(p, before || after ? CAIRO_EXTEND_PAD : CAIRO_EXTEND_NONE);
        if (after && !before && startRadius > 0) {
            // Leave the inside of the start circle empty.
            double x0, y0, x1, y1;
            cairo_clip_extents(cr, &x0, &y0, &x1, &y1);
            cairo_new_path(cr);
            cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
            cairo_arc_negative(cr, startCenter.x, startCenter.y, startRadius, 2 * std::numbers::pi, 0);
            // The rectangle and the circle overlap, so even-odd counts the circle's inside twice
            // and leaves it out of the clip.
            cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
            cairo_clip(cr);
        } else if (before && !after) {
            cairo_new_path(cr);
            cairo_arc(cr, endCenter.x, endCenter.y, std::max(0.0, endRadius), 0, 2 * std::numbers::pi);
            cairo_clip(cr);
        }
        cairo_set_source(cr, p);
        cairo_paint_with_alpha(cr, alpha);
        cairo_pattern_destroy(p);
    });
}

} // namespace gfx
