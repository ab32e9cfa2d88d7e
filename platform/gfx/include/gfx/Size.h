/*
 * Width and height scale together by one factor. One side at or below zero makes the whole size
 * empty, as {5, 0}.
 */
#pragma once

namespace gfx {

// An extent in points.
struct Size {
    double width{0};
    double height{0};

    constexpr Size operator*(double factor) const { return {width * factor, height * factor}; }
    constexpr Size operator/(double divisor) const { return {width / divisor, height / divisor}; }

    constexpr bool isEmpty() const { return width <= 0 || height <= 0; }

    constexpr bool operator==(const Size&) const = default;
};

} // namespace gfx
