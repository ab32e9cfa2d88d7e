/*
 * Choices for the ends of stroked lines and for their corners.
 */
#pragma once

namespace gfx {

enum class LineCap {
    Butt,
    Round,
    Square,
};

enum class LineJoin {
    Miter,
    Round,
    Bevel,
};

} // namespace gfx
