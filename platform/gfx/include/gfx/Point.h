/*
 * Component-wise arithmetic on a pair of coordinates. The compound operators go through the binary
 * ones, and equality compares both doubles exactly, so two points that differ only by rounding are
 * not equal.
 */
#pragma once

namespace gfx {

// A location in points.
struct Point {
    double x{0};
    double y{0};

    constexpr Point operator+(Point other) const { return {x + other.x, y + other.y}; }
    constexpr Point operator-(Point other) const { return {x - other.x, y - other.y}; }
    constexpr Point operator*(double factor) const { return {x * factor, y * factor}; }
    constexpr Point operator/(double divisor) const { return {x / divisor, y / divisor}; }
    constexpr Point& operator+=(Point other) { return *this = *this + other; }
    constexpr Point& operator-=(Point other) { return *this = *this - other; }

    constexpr bool operator==(const Point&) const = default;
};

} // namespace gfx
