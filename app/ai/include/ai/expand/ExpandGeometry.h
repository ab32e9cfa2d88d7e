#pragma once

#include <gfx/Rect.h>
#include <gfx/Size.h>

namespace ai {

// The canvas sent for a canvas rectangle (points): its edges pushed out to whole points.
gfx::Size expandCanvasSize(const gfx::Rect& canvas);
// The photo frame sent for a photo rectangle (points): its edges pushed out to whole points.
gfx::Rect expandImageFrame(const gfx::Rect& photo);
// Whether two rectangles differ by more than a point in origin or size: within a point the canvas holds
// nothing but the photo.
bool framesDiffer(const gfx::Rect& a, const gfx::Rect& b);

} // namespace ai
