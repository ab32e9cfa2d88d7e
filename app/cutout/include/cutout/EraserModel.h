#pragma once

#include <gfx/Point.h>
#include <gfx/Size.h>

#include <memory>
#include <optional>

namespace gfx {
class Image;
}

namespace cutout {

// The brush parameters of one stroke segment, rewritten by the cutout screen for every segment.
// Points are bitmap pixels with the origin at the top-left.
struct EraserModel {
    // The brush stamp; none stamps nothing.
    std::shared_ptr<gfx::Image> strokeImage;
    // Side of one stamp in bitmap pixels; a size of 0 or less stamps nothing.
    double strokeSize{50};
    // Softness the brush image was made with, in percent; kept for the caller.
    double strokeDegree{0};
    // Below 0.1 each stamp is drawn at full alpha, from 0.1 on at half alpha.
    double strokeOpacity{0};
    // False removes the mask under the brush, true restores it.
    bool isRepair{false};
    // Start and end of the segment; none at the start of a stroke.
    std::optional<gfx::Point> lastPoint;
    std::optional<gfx::Point> currentPoint;
    // The size of the bitmap the segment is meant for.
    gfx::Size eraserSize;
};

} // namespace cutout
