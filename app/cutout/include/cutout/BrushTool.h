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

// The brush of the eraser and the repair tools: a drag paints into the mask a fixed distance above the
// finger, with a brush that keeps its size on screen at every zoom. A stroke that changed no pixel is not
// kept as a step.
class BrushTool : public Tool {
public:
    void pan(ui::PanGestureRecognizer& pan, ToolScreen& screen) override;

    // The mask side of a stroke, in bitmap pixels. begin() renews the brush for `softness` (percent) and
    // keeps a copy of the mask; each moveTo() stamps from the previous point (the first only records its
    // point) with a brush `diameter` pixels across and answers the mask; end() saves the mask as a step
    // when the stroke changed it and tells whether it did.
    void begin(double softness);
    std::shared_ptr<gfx::Image> moveTo(gfx::Point pixel, double diameter, double softness);
    bool end();

    bool isRepair() const { return m_repair; }

protected:
    // `canvas` must outlive the tool; `repair` brings the photo back instead of removing it.
    BrushTool(MaskCanvas& canvas, bool repair) : m_canvas(&canvas), m_repair(repair) {}

private:
    MaskCanvas* m_canvas;
    bool m_repair;
    std::optional<gfx::Point> m_previous;
    std::shared_ptr<gfx::Image> m_mask;
};

} // namespace cutout
