/*
 * Splits an affine transform into shift, scale and rotation.
 */
#include <cutout/ShapeTransform.h>

#include <cmath>

namespace cutout {

ShapeTransform ShapeTransform::decompose(const gfx::AffineTransform& stored) {
    if (stored.isIdentity())
        return {};
    const Placement placement = placementOf(stored);
    return {gfx::AffineTransform::translation(placement.tx, placement.ty),
            gfx::AffineTransform::scale(placement.sx, placement.sy),
            gfx::AffineTransform::rotation(placement.angle)};
}

// Scaling by 2 with a quarter turn (a 0, b 2, c -2, d 0) gives sx 2, sy 2 and an angle of atan2(2,
// 0), 90 degrees.
ShapeTransform::Placement ShapeTransform::placementOf(const gfx::AffineTransform& t) {
    return {std::sqrt(t.a * t.a + t.c * t.c), std::sqrt(t.b * t.b + t.d * t.d),
            double(std::atan2(float(t.b), float(t.a))), t.tx, t.ty};
}

} // namespace cutout
