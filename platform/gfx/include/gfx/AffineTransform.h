#pragma once

#include <gfx/Point.h>
#include <gfx/Rect.h>
#include <gfx/Size.h>

namespace gfx {

// A 2-D affine map in row-vector form:
//   x' = a·x + c·y + tx
//   y' = b·x + d·y + ty
// With y pointing down, a positive rotation angle turns clockwise on screen.
struct AffineTransform {
    double a{1};
    double b{0};
    double c{0};
    double d{1};
    double tx{0};
    double ty{0};

    static constexpr AffineTransform identity() { return {}; }
    static constexpr AffineTransform translation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }
    static constexpr AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static AffineTransform rotation(double radians);

    // `*this` first, then `other`.
    AffineTransform concatenating(const AffineTransform& other) const;
    // The translation/scale/rotation applied before this transform.
    AffineTransform translatedBy(double tx, double ty) const;
    AffineTransform scaledBy(double sx, double sy) const;
    AffineTransform rotatedBy(double radians) const;

    double determinant() const { return a * d - b * c; }
    bool isIdentity() const { return *this == AffineTransform{}; }
    bool isInvertible() const { return determinant() != 0; }
    // The inverse; a singular transform is returned unchanged.
    AffineTransform inverted() const;

    Point apply(Point point) const;
    // Sizes carry no position, so the translation is left out.
    Size apply(Size size) const;
    // The axis-aligned bounding box of the transformed rectangle; null stays null.
    Rect apply(const Rect& rect) const;

    constexpr bool operator==(const AffineTransform&) const = default;
};

} // namespace gfx
