#pragma once

#include <memory>

namespace gfx {
class Image;
}

namespace cutout {

// The eraser and repair brush stamp: a red disc `size` points across at the main screen's scale,
// solid up to (1 − softness ÷ 100) of its radius and fading linearly to transparent at the rim;
// the corners stay transparent. Softness 0 gives a hard disc, 100 fades from the centre. Null
// when the size has no pixels.
std::shared_ptr<gfx::Image> brushImage(double size, double softness);

} // namespace cutout
