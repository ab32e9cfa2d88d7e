#pragma once

#include "ContextImpl.h"

#include <gfx/Rect.h>

#include <optional>
#include <vector>

namespace gfx {

// The clip set through Context::clip (`newest` step first) as rectangles that do not overlap, in the
// space the steps' paths are kept in, when every step is a set of axis-aligned rectangles that do not
// overlap (a window's changed area, the bounds of clipping layers); none otherwise. Unlike Cairo's own
// list, the rectangles may lie between pixels.
std::optional<std::vector<Rect>> clipRectangles(const Context::Impl::ClipStep* newest);

} // namespace gfx
