#pragma once

#include <gfx/Forward.h>

#include <memory>

namespace foundation {

// An image's stored pixels with a mask stretched over them and composited destination-in, worked
// out row by row on the row threads instead of drawn: byte for byte what drawing the image into a
// premultiplied canvas of its pixel size and then the stretched mask with the destination-in blend
// mode gives. It follows the drawing layer's bilinear stretch: each canvas pixel's centre mapped
// into the mask in 16.16 fixed point (the mapping anchored at the canvas centre), the two nearest
// mask pixels along each axis weighted in 128ths, the mask's edge pixels repeated; the mask's
// alpha then scales each premultiplied byte, rounded to nearest.
class StretchedMask {
public:
    // The masked pixels (premultiplied BGRA, scale 1, orientation up), or none when this case is
    // not one the stretch above covers (a mask drawn at under half its size, which drawing reads
    // from a reduced copy; a mapping beyond the fixed-point range): the caller then draws.
    static std::shared_ptr<gfx::Image> apply(const gfx::Image& image, const gfx::Image& mask);
};

} // namespace foundation
