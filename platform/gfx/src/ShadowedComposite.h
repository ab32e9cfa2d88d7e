#pragma once

#include <cairo.h>

#include <cstdint>

namespace gfx {

// A drawing and the shadow under it composited at an alpha in one pass over the pixels: what putting
// the shadow under the drawing in its group (dest-over) and then painting the group at the alpha give,
// without the two passes of the general compositor. `group` holds the drawing (premultiplied ARGB32,
// with its device offset); `shadow` (tight A8) is the shadow's coverage with its first pixel at device
// (shadowX, shadowY); `tint` its premultiplied colour in the byte order of ARGB32 in memory. Drawn onto
// the target of `cr` (identity matrix set) inside its clip. False, having drawn nothing, unless the
// target is an ARGB32 image and the clip is whole-pixel rectangles: the caller then composites the
// general way.
class ShadowedComposite {
public:
    static bool draw(cairo_t* cr, cairo_surface_t* group, cairo_surface_t* shadow, int shadowX, int shadowY,
                     std::uint32_t tint, double alpha);
};

} // namespace gfx
