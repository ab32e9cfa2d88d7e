/*
 * Composes, inverts and applies 2D affine maps. Points act as row vectors, x' = a·x + c·y + tx and
 * y' = b·x + d·y + ty, and every composing method goes through concatenating(), so its order
 * decides theirs.
 */
#include <gfx/AffineTransform.h>

#include <algorithm>
#include <cmath>

namespace gfx {

AffineTransform AffineTransform::rotation(double radians) {
    double s = std::sin(radians);
    double co = std::cos(radians);
    return {co, s, -s, co, 0, 0};
}

// This transform acts first, then `o`.
AffineTransform AffineTransform::concatenating(const AffineTransform& o) const {
    return {
        a * o.a + b * o.c, a * o.b + b * o.d,          c * o.a + d * o.c,
        c * o.b + d * o.d, tx * o.a + ty * o.c + o.tx, tx * o.b + ty * o.d + o.ty,
    };
}

// The move acts before the existing transform, so it is measured in that transform's input space:
// doubling, then translatedBy(3, 0), sends (0, 0) to (6, 0).
AffineTransform AffineTransform::translatedBy(double x, double y) const {
    return translation(x, y).concatenating(*this);
}

AffineTransform AffineTransform::scaledBy(double sx, double sy) const {
    return scale(sx, sy).concatenating(*this);
}

AffineTransform AffineTransform::rotatedBy(double radians) const {
    return rotation(radians).concatenating(*this);
}

AffineTransform AffineTransform::inverted() const {
    double det = determinant();
    // A singular matrix has no inverse and comes back unchanged.
    if (det == 0)
        return *this;
    double ia = d / det;
    double ib = -b / det;
    double ic = -c / det;
    double id = a / det;
    return {ia, ib, ic, id, -(tx * ia + ty * ic), -(tx * ib + ty * id)};
}

Point AffineTransform::apply(Point p) const {
    return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty};
}

// An extent has no position, so the translation is left out; a side may turn negative.
Size AffineTransform::apply(Size s) const {
    return {a * s.width + c * s.height, b * s.width + d * s.height};
}

Rect AffineTransform::apply(const Rect& rect) const {
    // The null rectangle has no corners to map.
    if (rect.isNull())
        return rect;
    Point corners[] = {
        apply(Point{rect.minX(), rect.minY()}),
        apply(Point{rect.maxX(), rect.minY()}),
        apply(Point{rect.minX(), rect.maxY()}),
        apply(Point{rect.maxX(), rect.maxY()}),
    };
    double x0 = corners[0].x, x1 = corners[0].x, y0 = corners[0].y, y1 = corners[0].y;
    for (const Point& p : corners) {
        x0 = std::min(x0, p.x);
        x1 = std::max(x1, p.x);
        y0 = std::min(y0, p.y);
        y1 = std::max(y1, p.y);
    }
    return {x0, y0, x1 - x0, y1 - y0};
}

} // namespace gfx
