#pragma once

#include <cutout/BrushTool.h>

namespace cutout {

// Brings the photo back into the cut-out under the brush (the whole photo shows faintly meanwhile).
class RepairTool final : public BrushTool {
public:
    explicit RepairTool(MaskCanvas& canvas) : BrushTool(canvas, true) {}
};

} // namespace cutout
