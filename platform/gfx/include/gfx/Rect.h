#pragma once

#include <gfx/EdgeInsets.h>
#include <gfx/Point.h>
#include <gfx/Size.h>

namespace gfx {

// An axis-aligned rectangle in points. Width and height may be negative; the min/max accessors
// and every operation work on the standardised form. The null rectangle (no area, no position)
// is what an empty intersection gives; operations treat it as absent.
struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point origin, Size size) : origin(origin), size(size) {}
    constexpr Rect(double x, double y, double width, double height) : origin{x, y}, size{width, height} {}

    static Rect null();

    double x() const { return origin.x; }
    double y() const { return origin.y; }
    double width() const;
    double height() const;
    double minX() const;
    double midX() const;
    double maxX() const;
    double minY() const;
    double midY() const;
    double maxY() const;
    Point center() const { return {midX(), midY()}; }

    bool isNull() const;
    // True for the null rectangle and for zero width or height.
    bool isEmpty() const;

    Rect standardized() const;
    // Shrinks each side by dx/dy (grows when negative); null when nothing is left.
    Rect insetBy(double dx, double dy) const;
    Rect inset(const EdgeInsets& insets) const;
    Rect offsetBy(double dx, double dy) const;
    // Smallest rectangle with whole-number edges that contains this one.
    Rect integral() const;

    // Half-open on the max edges, so adjacent rectangles never both contain a point.
    bool contains(Point point) const;
    bool contains(const Rect& other) const;
    // True when the two overlap with positive area.
    bool intersects(const Rect& other) const;
    // The common part; null when they are disjoint (touching edges give a zero-area rectangle).
    Rect intersection(const Rect& other) const;
    // Smallest rectangle containing both; a null operand is ignored.
    Rect unionWith(const Rect& other) const;

    constexpr bool operator==(const Rect&) const = default;
};

} // namespace gfx
