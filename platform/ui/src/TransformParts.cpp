#include "TransformParts.h"

#include <cmath>

namespace ui {

TransformParts TransformParts::of(const gfx::AffineTransform& t) {
    // Column form of the linear part: [[a, c], [b, d]]; QR split into a
    // rotation and an upper-triangular scale/shear.
    TransformParts parts;
    parts.translationX = t.tx;
    parts.translationY = t.ty;
    parts.scaleX = std::hypot(t.a, t.b);
    parts.rotation = parts.scaleX == 0 ? 0 : std::atan2(t.b, t.a);
    double cosine = std::cos(parts.rotation);
    double sine = std::sin(parts.rotation);
    parts.shear = cosine * t.c + sine * t.d;
    parts.scaleY = -sine * t.c + cosine * t.d;
    return parts;
}

gfx::AffineTransform TransformParts::transform() const {
    double cosine = std::cos(rotation);
    double sine = std::sin(rotation);
    gfx::AffineTransform t;
    t.a = cosine * scaleX;
    t.b = sine * scaleX;
    t.c = cosine * shear - sine * scaleY;
    t.d = sine * shear + cosine * scaleY;
    t.tx = translationX;
    t.ty = translationY;
    return t;
}

} // namespace ui
