/*
 * Traces a closed rounded rectangle from the middle of the top edge, going right first, so a
 * partial stroke grows from there.
 */
#include <panels/RoundedProgressPath.h>

#include <numbers>

namespace panels {

// The radius is not limited here: a 100 by 40 rectangle takes at most 20.
gfx::Path roundedProgressPath(const gfx::Rect& rect, double r) {
    constexpr double pi = std::numbers::pi;
    const double minX = rect.minX(), maxX = rect.maxX(), minY = rect.minY(), maxY = rect.maxY();
    gfx::Path path;
    path.moveTo({rect.midX(), minY});
    path.lineTo({maxX - r, minY});
    path.addArc({maxX - r, minY + r}, r, -pi / 2, 0, true);
    path.lineTo({maxX, maxY - r});
    path.addArc({maxX - r, maxY - r}, r, 0, pi / 2, true);
    path.lineTo({minX + r, maxY});
    path.addArc({minX + r, maxY - r}, r, pi / 2, pi, true);
    path.lineTo({minX, minY + r});
    path.addArc({minX + r, minY + r}, r, pi, 3 * pi / 2, true);
    path.closeSubpath();
    return path;
}

} // namespace panels
