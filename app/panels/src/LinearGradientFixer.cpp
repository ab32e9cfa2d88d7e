#include <panels/LinearGradientFixer.h>

namespace panels::LinearGradientFixer {

std::pair<gfx::Point, gfx::Point> fixPoints(gfx::Point start, gfx::Point end, double width, double height) {
    const gfx::Point a{start.x * width, start.y * height};
    const gfx::Point b{end.x * width, end.y * height};
    if (a.x == b.x || a.y == b.y)
        return {{a.x, height - a.y}, {b.x, height - b.y}};
    // The band through B runs with slope m (the stretched square's other diagonal); the gradient ends at
    // the foot E of the perpendicular from A onto it.
    const double m = ((height - b.y) - (height - a.y)) / (b.x - a.x);
    const double n = -1 / m;
    const double ex = ((b.y - m * b.x) - (a.y - n * a.x)) / (n - m);
    const double ey = (a.y - n * a.x) + n * ex;
    return {{a.x, height - a.y}, {ex, height - ey}};
}

} // namespace panels::LinearGradientFixer
