#pragma once

#include <gfx/Path.h>

namespace ui {

// The part of `path` between fractions `start` and `end` of its length, as
// open polylines (curves flattened). The whole path is returned unchanged for
// 0..1 and an empty one when end <= start.
gfx::Path trimmedPath(const gfx::Path& path, double start, double end);

} // namespace ui
