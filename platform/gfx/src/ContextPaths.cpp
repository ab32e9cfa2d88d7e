/*
 * Turns paths and simple shapes into Cairo drawing. Rectangles and ellipses become a Path,
 * applyPath replays it into the context, and fillPath or strokePath colours it inside
 * Impl::render, which supplies the cairo_t and the alpha to draw with. Pattern colours take a
 * separate branch, because their opacity is applied when painting and not in the source. Clearing
 * bypasses render, and rounded rectangles first try writing pixels directly, falling back to
 * fillPath.
 */
#include <gfx/Context.h>
#include <gfx/RoundedRectFill.h>

#include "ContextImpl.h"
#include "ContextParts.h"
#include "RoundedRectPainter.h"

#include <cmath>

// Context: paths and fills.
namespace gfx {

using namespace context_parts;

// Replaces whatever path the context holds. Cairo transforms each point by the CTM as it is added,
// so the transform must be set before this call. `current` follows the pen because quadratic
// curves need their start point.
void Context::Impl::applyPath(const Path& path) {
    cairo_new_path(cr);
    Point current;
    for (const auto& e : path.elements()) {
        switch (e.type) {
        case Path::ElementType::MoveTo:
            cairo_move_to(cr, e.points[0].x, e.points[0].y);
            current = e.points[0];
            break;
        case Path::ElementType::LineTo:
            cairo_line_to(cr, e.points[0].x, e.points[0].y);
            current = e.points[0];
            break;
        case Path::ElementType::QuadCurveTo: {
            // Cairo has only cubic curves, so the quadratic is raised in degree, each control
            // point lying two thirds of the way from an end to the original one. From (0,0) via
            // (3,3) to (6,0) the controls become (2,2) and (4,2).
            const Point c1 = current + (e.points[0] - current) * (2.0 / 3.0);
            const Point c2 = e.points[1] + (e.points[0] - e.points[1]) * (2.0 / 3.0);
            cairo_curve_to(cr, c1.x, c1.y, c2.x, c2.y, e.points[1].x, e.points[1].y);
            current = e.points[1];
            break;
        }
        case Path::ElementType::CurveTo:
            cairo_curve_to(cr, e.points[0].x, e.points[0].y, e.points[1].x, e.points[1].y, e.points[2].x,
                           e.points[2].y);
            current = e.points[2];
            break;
        case Path::ElementType::CloseSubpath:
            cairo_close_path(cr);
            double x, y;
            // Closing moves the pen back to the start of the subpath, and a quadratic that follows
            // directly must start from there.
            cairo_get_current_point(cr, &x, &y);
            current = {x, y};
            break;
        }
    }
}

void Context::fillPath(const Path& path, FillRule rule) {
    auto& impl = *m_impl;
    impl.render([&](cairo_t* cr, double alpha) {
        impl.applyPath(path);
        cairo_set_fill_rule(cr,
                            rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
        const Color fill = impl.state.fill.resolved(impl.style);
        if (fill.kind() == Color::Kind::Pattern) {
            // cairo_fill takes no opacity, so the shape becomes the clip and the pattern is
            // painted through it. A context alpha of 0.5 and a fill alpha of 0.5 give 0.25.
            cairo_clip(cr);
            impl.setSource(fill, 1);
            cairo_paint_with_alpha(cr, alpha * clamp01(fill.components().alpha));
        } else {
            impl.setSource(fill, alpha);
            cairo_fill(cr);
        }
    });
}

void Context::strokePath(const Path& path) {
    auto& impl = *m_impl;
    impl.render([&](cairo_t* cr, double alpha) {
        impl.applyPath(path);
        const Color stroke = impl.state.stroke.resolved(impl.style);
        if (stroke.kind() == Color::Kind::Pattern) {
            // Cairo can't clip to a stroke's outline, so the stroke is drawn at full strength into
            // a group, which is then painted once with the combined opacity.
            cairo_push_group(cr);
            impl.setSource(stroke, 1);
            cairo_stroke(cr);
            cairo_pop_group_to_source(cr);
            cairo_paint_with_alpha(cr, alpha * clamp01(stroke.components().alpha));
        } else {
            impl.setSource(stroke, alpha);
            cairo_stroke(cr);
        }
    });
}

void Context::fillRect(const Rect& rect) {
    fillPath(Path::rect(rect));
}
void Context::strokeRect(const Rect& rect) {
    strokePath(Path::rect(rect));
}
void Context::fillEllipse(const Rect& rect) {
    fillPath(Path::ellipse(rect));
}
void Context::strokeEllipse(const Rect& rect) {
    strokePath(Path::ellipse(rect));
}

// CLEAR makes the covered pixels transparent whatever the source, still within the current clip.
// The save and restore keep that operator from leaking into later drawing.
void Context::clearRect(const Rect& rect) {
    cairo_t* cr = m_impl->cr;
    cairo_save(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    m_impl->applyPath(Path::rect(rect));
    cairo_fill(cr);
    cairo_restore(cr);
}

// Without a path, the paint reaches as far as the current clip.
void Context::fillAll() {
    auto& impl = *m_impl;
    impl.render([&](cairo_t* cr, double alpha) {
        const Color fill = impl.state.fill.resolved(impl.style);
        if (fill.kind() == Color::Kind::Pattern) {
            impl.setSource(fill, 1);
            cairo_paint_with_alpha(cr, alpha * clamp01(fill.components().alpha));
        } else {
            impl.setSource(fill, alpha);
            cairo_paint(cr);
        }
    });
}

namespace {

// Fills a rounded rectangle with RoundedRectPainter instead of Cairo when the corners are round, the colour
// is plain, the blending normal, there is no shadow, the transform scales both axes alike and moves, the
// target is a plain image and the clip is rectangles whose edges between pixels, if any, stay off the shape.
// False when it draws nothing and Cairo must.
bool paintRoundedRect(Context::Impl& impl, const Rect& rect, double cornerRadius) {
    // Cairo fills a plain rectangle as boxes, cheaply already.
    if (!(cornerRadius > 0) || impl.state.shadow.active() || impl.state.blend != BlendMode::Normal)
        return false;
    const Color fill = impl.state.fill.resolved(impl.style);
    if (fill.kind() == Color::Kind::Pattern)
        return false;
    cairo_t* cr = impl.cr;
    if (cairo_get_antialias(cr) == CAIRO_ANTIALIAS_NONE)
        return false;
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    const double scale = std::abs(ctm.xx);
    // Mirroring passes but uneven scaling doesn't: factors of 2 and -2 are accepted, 2 and 3 are
    // not. The negated test also turns away a NaN scale.
    if (ctm.xy != 0 || ctm.yx != 0 || !(scale > 0) || std::abs(std::abs(ctm.yy) - scale) > 1e-9 * scale)
        return false;
    double offsetX = 0, offsetY = 0;
    cairo_surface_t* target = plainImageTarget(cr, offsetX, offsetY);
    if (!target)
        return false;
    const Rect r = rect.standardized();
    // The device offset leads from Cairo's device space to the target's own pixels. A mirrored
    // axis leaves x0 above x1 or y0 above y1, hence the absolute value in the area test below.
    const double x0 = r.minX() * ctm.xx + ctm.x0 + offsetX, x1 = r.maxX() * ctm.xx + ctm.x0 + offsetX;
    const double y0 = r.minY() * ctm.yy + ctm.y0 + offsetY, y1 = r.maxY() * ctm.yy + ctm.y0 + offsetY;
    // Limited in user units before scaling: a 40 × 20 rectangle with corner radius 15 at scale 2
    // gets min(15, 10) × 2 = 20 pixels.
    const double radius = std::clamp(cornerRadius, 0.0, std::min(r.width(), r.height()) / 2) * scale;
    // Cairo's cost is mostly its outline's, the painter's mostly its pixels': past about 250 × 250 pixels
    // Cairo's blending of the inner spans is the faster.
    constexpr double kLargest = 65536;
    if (std::abs((x1 - x0) * (y1 - y0)) > kLargest)
        return false;
    constexpr double far = 1e7;
    // Written as a negation so that NaN coordinates, which slip through the area test above, are
    // rejected here.
    if (!(std::abs(x0) < far && std::abs(x1) < far && std::abs(y0) < far && std::abs(y1) < far &&
          std::isfinite(radius)))
        return false;
    const auto c = fill.components();
    // This route doesn't go through render, so the context's alpha has to be multiplied into the
    // colour here.
    const RoundedRectPainter painter(
        x0, y0, x1, y1, radius,
        RoundedRectPainter::cairoColour(clamp01(c.red), clamp01(c.green), clamp01(c.blue),
                                        clamp01(c.alpha) * clamp01(impl.state.alpha)));
    const int width = cairo_image_surface_get_width(target);
    const int height = cairo_image_surface_get_height(target);
    const RoundedRectPainter::Box shape = painter.area();
    const RoundedRectPainter::Box area{std::max(0, shape.x0), std::max(0, shape.y0),
                                       std::min(width, shape.x1), std::min(height, shape.y1)};
    // Wholly outside the target there is nothing to draw, which counts as done and spares Cairo
    // the work.
    if (area.x0 >= area.x1 || area.y0 >= area.y1)
        return true;
    const auto boxes = clipBoxes(impl, cr, area, offsetX, offsetY, width, height);
    if (!boxes)
        return false;
    // Cairo requires a flush before its pixels are touched directly and a mark_dirty afterwards.
    // An empty box list just skips the loop.
    cairo_surface_flush(target);
    const RoundedRectPainter::Target into{cairo_image_surface_get_data(target), width, height,
                                          cairo_image_surface_get_stride(target)};
    for (const auto& box : *boxes)
        painter.paint(into, box);
    cairo_surface_mark_dirty(target);
    return true;
}

} // namespace

// Every refusal in paintRoundedRect comes before its first pixel is written, so the fallback can't
// blend a translucent colour twice.
void fillRoundedRectQuickly(Context& context, const Rect& rect, double cornerRadius) {
    if (!paintRoundedRect(context.impl(), rect, cornerRadius))
        context.fillPath(Path::roundedRect(rect, cornerRadius));
}

} // namespace gfx
