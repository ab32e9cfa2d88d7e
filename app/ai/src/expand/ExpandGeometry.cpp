/*
 * Rounds canvas and photo rectangles outwards to whole units, and compares frames with a small
 * tolerance.
 */
#include <ai/expand/ExpandGeometry.h>

#include <cmath>

namespace ai {

// Rounds the edges, not the width: minX 10.4 and width 100.2 give ceil(110.6) - floor(10.4) = 101.
gfx::Size expandCanvasSize(const gfx::Rect& canvas) {
    return {std::ceil(canvas.minX() + canvas.width()) - std::floor(canvas.minX()),
            std::ceil(canvas.minY() + canvas.height()) - std::floor(canvas.minY())};
}

gfx::Rect expandImageFrame(const gfx::Rect& photo) {
    const double x = std::floor(photo.x()), y = std::floor(photo.y());
    return {x, y, std::ceil(photo.maxX()) - x, std::ceil(photo.maxY()) - y};
}

bool framesDiffer(const gfx::Rect& a, const gfx::Rect& b) {
    // A difference of exactly 1 still counts as equal.
    constexpr double kTolerance = 1;
    return std::fabs(a.minX() - b.minX()) > kTolerance || std::fabs(a.minY() - b.minY()) > kTolerance ||
           std::fabs(a.width() - b.width()) > kTolerance || std::fabs(a.height() - b.height()) > kTolerance;
}

} // namespace ai
