#pragma once

#include <cutout/BrushTool.h>

namespace cutout {

// Removes the photo from the cut-out under the brush.
class EraserTool final : public BrushTool {
public:
    explicit EraserTool(MaskCanvas& canvas) : BrushTool(canvas, false) {}
};

} // namespace cutout
