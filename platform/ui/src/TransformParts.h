#pragma once

#include <gfx/AffineTransform.h>

namespace ui {

// An affine transform split into translation, rotation, scale and shear so
// that key paths such as "transform.scale" can replace one part, and so that
// transforms interpolate without collapsing through zero.
//   linear part = rotation(rotation) · [[scaleX, shear], [0, scaleY]]
struct TransformParts {
    double translationX{0};
    double translationY{0};
    double rotation{0};
    double scaleX{1};
    double scaleY{1};
    double shear{0};

    static TransformParts of(const gfx::AffineTransform& transform);
    gfx::AffineTransform transform() const;
};

} // namespace ui
