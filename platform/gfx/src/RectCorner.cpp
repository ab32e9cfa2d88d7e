/*
 * Builds the outline of a rectangle with a chosen set of corners rounded. All corners or none go
 * to the ready-made Path shapes; a mixture is traced edge by edge, starting just past the top-left
 * corner and coming back to it.
 */
#include <gfx/RectCorner.h>

#include <algorithm>

namespace gfx {

namespace {

// Control distance of a cubic quarter circle, as Path uses for its rounded corners.
constexpr double kQuarterArc = 0.5522847498307936;

} // namespace

Path roundedRect(const Rect& rect, double cornerRadius, unsigned corners) {
    const Rect r = rect.standardized();
    // The radius stops at half the shorter side, so that two arcs on one side cannot overlap: 100
    // by 40 with radius 30 uses 20.
    const double radius = std::clamp(cornerRadius, 0.0, std::min(r.width(), r.height()) / 2);
    if ((corners & AllCorners) == AllCorners)
        return Path::roundedRect(r, radius);
    if (radius <= 0 || (corners & AllCorners) == 0)
        return Path::rect(r);
    // Distance from the corner to each control point, about 8.96 for a radius of 20.
    const double k = radius * (1 - kQuarterArc);
    const double topLeft = (corners & TopLeft) ? radius : 0;
    const double topRight = (corners & TopRight) ? radius : 0;
    const double bottomRight = (corners & BottomRight) ? radius : 0;
    const double bottomLeft = (corners & BottomLeft) ? radius : 0;
    Path path;
    // A square corner has an inset of 0, so its two lines meet at the corner itself and no curve
    // is added.
    path.moveTo({r.minX() + topLeft, r.minY()});
    path.lineTo({r.maxX() - topRight, r.minY()});
    if (topRight > 0)
        path.curveTo({r.maxX(), r.minY() + radius}, {r.maxX() - k, r.minY()}, {r.maxX(), r.minY() + k});
    path.lineTo({r.maxX(), r.maxY() - bottomRight});
    if (bottomRight > 0)
        path.curveTo({r.maxX() - radius, r.maxY()}, {r.maxX(), r.maxY() - k}, {r.maxX() - k, r.maxY()});
    path.lineTo({r.minX() + bottomLeft, r.maxY()});
    if (bottomLeft > 0)
        path.curveTo({r.minX(), r.maxY() - radius}, {r.minX() + k, r.maxY()}, {r.minX(), r.maxY() - k});
    path.lineTo({r.minX(), r.minY() + topLeft});
    if (topLeft > 0)
        path.curveTo({r.minX() + radius, r.minY()}, {r.minX(), r.minY() + k}, {r.minX() + k, r.minY()});
    path.closeSubpath();
    return path;
}

} // namespace gfx
