#pragma once

#include <gfx/AffineTransform.h>
#include <gfx/Rect.h>
#include <gfx/Size.h>

#include <memory>

namespace gfx {
class Image;
}

namespace cutout {

// The shape cutout at the photo's resolution: the photo as the preview shows it (at 0.9 of its fitted
// rectangle) kept only inside the placed shape. A value holding everything it reads, so that it can be
// taken on the main thread and rendered on another.
struct ShapeRender {
    std::shared_ptr<gfx::Image> photo;
    // The shape's mask for the photo's size (ShapeGeometry::shapeMask); none without a shape.
    std::shared_ptr<gfx::Image> mask;
    // The shape's placement (ShapeTransform::composed()), in points of the preview.
    gfx::AffineTransform trans;
    // The preview area the photo is fitted into, in points.
    gfx::Size area;

    struct Result {
        // The photo's pixels inside the shape, transparent elsewhere: 0.9 of the photo's size.
        std::shared_ptr<gfx::Image> cutout;
        // The placed shape on the same pixel grid; none when the photo came back whole.
        std::shared_ptr<gfx::Image> mask;
    };
    // Without a photo, a mask, an area or a canvas, the photo itself and no mask. Any thread.
    Result render() const;

    // The part of the photo's canvas that is kept, in canvas pixels (the photo's fitted rectangle at
    // its own resolution, 0.9 of it about its centre, rounded inwards); the canvas is only this large.
    gfx::Rect cropRect() const;
};

} // namespace cutout
