#pragma once

#include <gfx/Point.h>

#include <utility>

namespace panels {

// Turns a gradient's unit start and end points (y down, as the canvas's gradient layer takes them) into
// drawing points for a width × height area whose y axis points up, so that a drawn diagonal gradient has
// its bands where the on-screen layer shows them: parallel to the area's other diagonal, not to the
// unit square's. Pure functions; any thread.
namespace LinearGradientFixer {

std::pair<gfx::Point, gfx::Point> fixPoints(gfx::Point start, gfx::Point end, double width, double height);

} // namespace LinearGradientFixer

} // namespace panels
