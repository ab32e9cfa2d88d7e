#pragma once

namespace gfx {

class Context;
struct Rect;

// Fills `rect` with its corners rounded to `cornerRadius` (at most half its shorter side) in the context's
// fill colour, as context.fillPath(Path::roundedRect(rect, cornerRadius)) does. Where it can (round
// corners, a plain colour, normal blending, no shadow, a transform that scales both axes alike and moves,
// a clip of rectangles off the shape's partly covered pixels, an image target), it works out each pixel's
// coverage itself from how far the pixel's centre lies inside the outline: a fraction of Cairo's cost for
// a small shape drawn anew frame after frame, its edges within a tenth of a pixel's coverage of Cairo's.
void fillRoundedRectQuickly(Context& context, const Rect& rect, double cornerRadius);

} // namespace gfx
