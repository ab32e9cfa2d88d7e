#pragma once

#include <cutout/Tool.h>

#include <gfx/Point.h>

#include <memory>
#include <optional>

namespace gfx {
class Image;
}

namespace cutout {

class MaskCanvas;

// The auto tool: when the finger lifts, the area of the cut-out connected to the working point within the
// colour tolerance is flood-filled and removed from the mask, and the result is kept as a step.
class AutoFillTool final : public Tool {
public:
    // `canvas` must outlive the tool.
    explicit AutoFillTool(MaskCanvas& canvas) : m_canvas(&canvas) {}

    void pan(ui::PanGestureRecognizer& pan, ToolScreen& screen) override;

    // The mask side: fills `photo` masked by `mask` from `point` (photo pixels) within `threshold`, removes
    // the area from the mask, saves the step and answers the new mask; none when nothing was filled.
    std::optional<std::shared_ptr<gfx::Image>> fill(const std::shared_ptr<gfx::Image>& photo,
                                                    const std::shared_ptr<gfx::Image>& mask, gfx::Point point,
                                                    int threshold);

private:
    MaskCanvas* m_canvas;
};

} // namespace cutout
