#pragma once

#include <gfx/AffineTransform.h>

#include <memory>
#include <string>

namespace gfx {
class Image;
}

namespace cutout {

// The result of the shape cutout, carried inside a CutoutStyleModel.
struct CutoutShapeStyleModel {
    // The package id of the chosen shape; empty when none was chosen.
    std::string id;
    // The shape's placement as the shape screen left it.
    gfx::AffineTransform trans;
    // Going into the shape screen the photo, coming out the shape cut-out.
    std::shared_ptr<gfx::Image> image;
    // The shape's mask; none when no shape was chosen.
    std::shared_ptr<gfx::Image> maskImage;
};

} // namespace cutout
