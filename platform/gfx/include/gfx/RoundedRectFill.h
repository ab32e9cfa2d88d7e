#pragma once

namespace gfx {

class Context;
struct Rect;

// Fills `rect` with its corners rounded to `cornerRadius` (at most half its shorter side) in the context's
// fill colour, as context.fillPath(Path::roundedRect(rect, cornerRadius)) does. Where it can (a small
// shape with round corners, a plain colour, normal blending, no shadow, a transform that scales both axes
// alike and moves, a clip of rectangles off the shape's partly covered pixels, an image target), it works
// out each pixel's coverage itself, as the straight line along the outline nearest the pixel's centre
// covers it: about half Cairo's cost for a shape drawn anew frame after frame, its edges within a tenth of
// a pixel's coverage of Cairo's (whose arcs are chords).
void fillRoundedRectQuickly(Context& context, const Rect& rect, double cornerRadius);

} // namespace gfx
