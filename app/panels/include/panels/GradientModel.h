#pragma once

#include <gfx/Color.h>
#include <gfx/Point.h>
#include <gfx/Size.h>

#include <vector>

namespace gfx {
class Context;
}

namespace panels {

// A linear gradient ready to draw: unit start and end points (y down), one stop location per colour.
struct GradientModel {
    gfx::Point start;
    gfx::Point end;
    std::vector<double> locations;
    std::vector<gfx::Color> colors;

    // Fills an area of `size` at the origin of a top-left user space, the end colours continuing beyond
    // the two ends; the points go through LinearGradientFixer so that a diagonal matches the canvas.
    void draw(gfx::Context& context, gfx::Size size) const;

    bool operator==(const GradientModel&) const = default;
};

} // namespace panels
