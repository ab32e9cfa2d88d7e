#pragma once

#include <gfx/AffineTransform.h>

namespace cutout {

// Where the shape sits over the photo: a move, a scale and a turn, each kept apart so that the
// gestures can add to one of them, and applied as scale, then turn, then move. Offsets are in points
// of the preview, positive to the right and downwards; a positive angle turns clockwise on screen.
struct ShapeTransform {
    gfx::AffineTransform moveTrans;
    gfx::AffineTransform scaleTrans;
    gfx::AffineTransform rotateTrans;

    // What the three read as one: scale, then turn, then move.
    gfx::AffineTransform composed() const {
        return scaleTrans.concatenating(rotateTrans).concatenating(moveTrans);
    }

    // The three parts back from a stored composition (all identity for the identity itself). Pinches
    // scale both axes alike, so composing them again gives back `stored`.
    static ShapeTransform decompose(const gfx::AffineTransform& stored);

    // What drawing reads from a composition: the scale of each axis, the angle (single precision, as
    // the preview and the render both take it) and the offset.
    struct Placement {
        double sx{1};
        double sy{1};
        double angle{0};
        double tx{0};
        double ty{0};
    };
    static Placement placementOf(const gfx::AffineTransform& transform);

    bool operator==(const ShapeTransform&) const = default;
};

} // namespace cutout
