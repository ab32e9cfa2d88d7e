#pragma once

namespace gfx {

// Distances inward from each edge of a rectangle, in points.
struct EdgeInsets {
    double top{0};
    double left{0};
    double bottom{0};
    double right{0};

    constexpr double horizontal() const { return left + right; }
    constexpr double vertical() const { return top + bottom; }

    constexpr bool operator==(const EdgeInsets&) const = default;
};

} // namespace gfx
