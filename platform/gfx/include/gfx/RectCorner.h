#pragma once

#include <gfx/Path.h>
#include <gfx/Rect.h>

namespace gfx {

// Corners of a rectangle, combined with |.
enum RectCorner : unsigned {
    TopLeft = 1 << 0,
    TopRight = 1 << 1,
    BottomLeft = 1 << 2,
    BottomRight = 1 << 3,
    AllCorners = TopLeft | TopRight | BottomLeft | BottomRight,
};

// A rectangle whose `corners` (RectCorner values) are rounded by `cornerRadius` (clamped to half the
// shorter side) and whose other corners stay square. With every corner it is Path::roundedRect, element
// for element; with none, Path::rect.
Path roundedRect(const Rect& rect, double cornerRadius, unsigned corners);

} // namespace gfx
