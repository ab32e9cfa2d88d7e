/*
 * Rectangle arithmetic that accepts negative sizes. The min and max accessors put the edges in
 * order, and the other operations work from them or from standardized(). An infinite origin marks
 * the null rectangle, which the operations that build or compare rectangles test for first, to
 * keep infinities out of their arithmetic. Null differs from empty: an empty rectangle may still
 * have a position.
 */
#include <gfx/Rect.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace gfx {

Rect Rect::null() {
    constexpr double inf = std::numeric_limits<double>::infinity();
    return {inf, inf, 0, 0};
}

bool Rect::isNull() const {
    // One infinite coordinate of either sign is enough, whatever the size.
    return std::isinf(origin.x) || std::isinf(origin.y);
}

bool Rect::isEmpty() const {
    return isNull() || size.width == 0 || size.height == 0;
}

double Rect::width() const {
    return std::abs(size.width);
}
double Rect::height() const {
    return std::abs(size.height);
}
double Rect::minX() const {
    // With origin 10 and width -4 the rectangle spans 6 to 10, so the origin is its right edge.
    return std::min(origin.x, origin.x + size.width);
}
double Rect::maxX() const {
    return std::max(origin.x, origin.x + size.width);
}
double Rect::midX() const {
    // Needs no sorting of edges: origin 10 and width -4 give 8, as do origin 6 and width 4.
    return origin.x + size.width / 2;
}
double Rect::minY() const {
    return std::min(origin.y, origin.y + size.height);
}
double Rect::maxY() const {
    return std::max(origin.y, origin.y + size.height);
}
double Rect::midY() const {
    return origin.y + size.height / 2;
}

Rect Rect::standardized() const {
    if (isNull())
        return *this;
    return {minX(), minY(), width(), height()};
}

Rect Rect::insetBy(double dx, double dy) const {
    if (isNull())
        return *this;
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    r.size.width -= 2 * dx;
    r.size.height -= 2 * dy;
    // Negative insets grow the rectangle. A width of 10 inset by 6 would be -2 and gives null, but
    // inset by 5 it leaves an empty rectangle that keeps its position.
    if (r.size.width < 0 || r.size.height < 0)
        return null();
    return r;
}

Rect Rect::inset(const EdgeInsets& insets) const {
    if (isNull())
        return *this;
    Rect r = standardized();
    return {r.origin.x + insets.left, r.origin.y + insets.top, r.size.width - insets.horizontal(),
            r.size.height - insets.vertical()};
}

Rect Rect::offsetBy(double dx, double dy) const {
    if (isNull())
        return *this;
    Rect r = standardized();
    r.origin.x += dx;
    r.origin.y += dy;
    return r;
}

Rect Rect::integral() const {
    if (isNull())
        return *this;
    // Edges round outwards so that the result covers the original: 0.5 to 2.2 becomes 0 to 3.
    double x0 = std::floor(minX());
    double y0 = std::floor(minY());
    double x1 = std::ceil(maxX());
    double y1 = std::ceil(maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

bool Rect::contains(Point p) const {
    if (isNull())
        return false;
    // The far edges are left out, so a point on the edge shared by two neighbours belongs to just
    // one of them.
    return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
}

bool Rect::contains(const Rect& other) const {
    if (isNull() || other.isNull())
        return false;
    // Edges may coincide here, so a rectangle that is not null contains itself.
    return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() &&
           other.maxY() <= maxY();
}

bool Rect::intersects(const Rect& other) const {
    if (isNull() || other.isNull())
        return false;
    // Strict comparison: rectangles that merely touch do not intersect.
    return std::max(minX(), other.minX()) < std::min(maxX(), other.maxX()) &&
           std::max(minY(), other.minY()) < std::min(maxY(), other.maxY());
}

Rect Rect::intersection(const Rect& other) const {
    if (isNull() || other.isNull())
        return null();
    double x0 = std::max(minX(), other.minX());
    double y0 = std::max(minY(), other.minY());
    double x1 = std::min(maxX(), other.maxX());
    double y1 = std::min(maxY(), other.maxY());
    // Touching rectangles pass this test: 0 to 10 and 10 to 20 give zero width at 10, not null,
    // although intersects() is false for them.
    if (x1 < x0 || y1 < y0)
        return null();
    return {x0, y0, x1 - x0, y1 - y0};
}

Rect Rect::unionWith(const Rect& other) const {
    // Null adds nothing to a union, whereas an empty rectangle with a position still stretches it.
    if (isNull())
        return other.standardized();
    if (other.isNull())
        return standardized();
    double x0 = std::min(minX(), other.minX());
    double y0 = std::min(minY(), other.minY());
    double x1 = std::max(maxX(), other.maxX());
    double y1 = std::max(maxY(), other.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace gfx
