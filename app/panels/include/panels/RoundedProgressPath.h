#pragma once

#include <gfx/Path.h>
#include <gfx/Rect.h>

namespace panels {

// The closed outline of `rect` with corners of radius `r`, starting at the top centre and running
// clockwise: a shape layer stroking it up to stroke end p draws the fraction p of the outline from the
// top centre. The download rings of the list cells show their progress this way.
gfx::Path roundedProgressPath(const gfx::Rect& rect, double r);

} // namespace panels
