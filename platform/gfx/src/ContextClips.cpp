/*
 * Applies clips to Cairo and records each as a step in device space, newest first, in a chain
 * hanging from the drawing state. clipPassesWhole() walks that chain to make sure no clip edge
 * comes near a box, after which one test of the centre decides for the whole. clipToBox() changes
 * Cairo's clip alone and leaves the chain as it is. Methods that switch to the identity matrix to
 * work in device space put the user's matrix back before returning.
 */
#include <gfx/Context.h>

#include "ContextImpl.h"
#include "ContextParts.h"

#include <algorithm>
#include <cmath>

// Context: clips.
namespace gfx {

using namespace context_parts;

void Context::clip(const Path& path, FillRule rule) {
    auto& impl = *m_impl;
    cairo_t* cr = impl.cr;
    impl.applyPath(path);
    cairo_set_fill_rule(cr, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    // Kept in device space for the groups opened under this clip.
    auto step = std::make_shared<Impl::ClipStep>();
    // cairo_copy_path gives points in the current user space, so under the identity matrix they
    // come out as device coordinates. It has to run before cairo_clip, which consumes the path.
    cairo_matrix_t user;
    cairo_get_matrix(cr, &user);
    cairo_identity_matrix(cr);
    step->path.reset(cairo_copy_path(cr));
    cairo_set_matrix(cr, &user);
    step->rule = cairo_get_fill_rule(cr);
    step->antialias = cairo_get_antialias(cr);
    step->tolerance = cairo_get_tolerance(cr);
    // Older steps are linked to, not changed: states saved earlier keep their own head, so a
    // restore brings the older chain back.
    step->previous = impl.state.clips;
    impl.state.clips = std::move(step);
    cairo_clip(cr);
}

void Context::clip(const Rect& rect) {
    clip(Path::rect(rect));
}

void Context::clipToPixels(std::span<const Rect> pixels) {
    Path path;
    for (const Rect& r : pixels)
        path.addRect(r);
    cairo_t* cr = m_impl->cr;
    cairo_matrix_t user;
    cairo_get_matrix(cr, &user);
    // Under the identity matrix the rectangles are read as device pixels, whatever transform is
    // set.
    cairo_identity_matrix(cr);
    clip(path);
    cairo_set_matrix(cr, &user);
}

Rect Context::clipBoundingBox() const {
    double x0, y0, x1, y1;
    // The extents come in the current user space, so the answer varies with the transform.
    cairo_clip_extents(m_impl->cr, &x0, &y0, &x1, &y1);
    return Rect{x0, y0, x1 - x0, y1 - y0}.standardized();
}

bool Context::Impl::clipPassesWhole(const PixelBox& box) const {
    if (!state.clips || !(box.x1 > box.x0 && box.y1 > box.y0))
        return false;
    for (const Enclosing& around : enclosing)
        if (!around.outer)
            return false;
    // A segment lies inside the bounds of its control points; a pixel of margin keeps the
    // rasteriser's flattening and antialiasing off the box.
    const auto touches = [&](double x0, double y0, double x1, double y1) {
        // Along x, with a box from 10 to 20, an edge at 20.5 is too close and one at 21.5 is not.
        return x1 > box.x0 - 1 && x0 < box.x1 + 1 && y1 > box.y0 - 1 && y0 < box.y1 + 1;
    };
    for (const ClipStep* step = state.clips.get(); step; step = step->previous.get()) {
        const cairo_path_t* path = step->path.get();
        if (!path || path->status != CAIRO_STATUS_SUCCESS)
            return false;
        // (cx, cy) is the current point and (sx, sy) the start of the subpath, to which closing
        // returns.
        double cx = 0, cy = 0, sx = 0, sy = 0;
        bool started = false;
        for (int i = 0; i < path->num_data; i += path->data[i].header.length) {
            const cairo_path_data_t* d = &path->data[i];
            double x0 = cx, y0 = cy, x1 = cx, y1 = cy;
            const auto add = [&](const cairo_path_data_t& p) {
                x0 = std::min(x0, p.point.x), y0 = std::min(y0, p.point.y);
                x1 = std::max(x1, p.point.x), y1 = std::max(y1, p.point.y);
            };
            switch (d->header.type) {
            case CAIRO_PATH_MOVE_TO:
                // The subpath before closes implicitly when filled.
                x0 = std::min(cx, sx), y0 = std::min(cy, sy), x1 = std::max(cx, sx), y1 = std::max(cy, sy);
                if (started && touches(x0, y0, x1, y1))
                    return false;
                started = true;
                cx = sx = d[1].point.x, cy = sy = d[1].point.y;
                // The move itself draws no edge, so the test after the switch is skipped.
                continue;
            case CAIRO_PATH_LINE_TO:
                add(d[1]);
                cx = d[1].point.x, cy = d[1].point.y;
                break;
            case CAIRO_PATH_CURVE_TO:
                add(d[1]), add(d[2]), add(d[3]);
                cx = d[3].point.x, cy = d[3].point.y;
                break;
            case CAIRO_PATH_CLOSE_PATH:
                x0 = std::min(cx, sx), y0 = std::min(cy, sy), x1 = std::max(cx, sx), y1 = std::max(cy, sy);
                cx = sx, cy = sy;
                break;
            }
            if (touches(x0, y0, x1, y1))
                return false;
        }
        // The last subpath has no move after it to trigger the test of its implicit closing edge.
        if (started && touches(std::min(cx, sx), std::min(cy, sy), std::max(cx, sx), std::max(cy, sy)))
            return false;
    }
    // No outline crosses the box, so the whole box is in or out as its centre is.
    cairo_matrix_t user;
    cairo_get_matrix(cr, &user);
    cairo_identity_matrix(cr);
    const bool inside = cairo_in_clip(cr, (box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2);
    cairo_set_matrix(cr, &user);
    return inside;
}

void Context::Impl::clipToBox(const PixelBox& box) {
    cairo_matrix_t user;
    cairo_get_matrix(cr, &user);
    cairo_identity_matrix(cr);
    // Widens the clip to the whole surface first, as cairo_clip can only narrow it. Any current
    // path is lost.
    cairo_reset_clip(cr);
    cairo_new_path(cr);
    cairo_rectangle(cr, box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    cairo_clip(cr);
    cairo_set_matrix(cr, &user);
}

} // namespace gfx
