#pragma once

#include <cutout/Tool.h>

#include <gfx/AffineTransform.h>
#include <gfx/Path.h>
#include <gfx/Point.h>

#include <memory>

namespace gfx {
class Image;
}

namespace cutout {

class MaskCanvas;

// The lasso: the finger draws a closed outline; when it lifts, everything outside the outline is removed
// from the mask, and the result is kept as a step even when nothing changed.
class LassoTool final : public Tool {
public:
    // `canvas` must outlive the tool.
    explicit LassoTool(MaskCanvas& canvas) : m_canvas(&canvas) {}

    void pan(ui::PanGestureRecognizer& pan, ToolScreen& screen) override;

    // The mask side, in canvas points: the outline starts, grows, then closes; finish() maps it to bitmap
    // pixels with `canvasToBitmap`, clips the mask to it, saves the step and answers the new mask.
    void begin(gfx::Point point);
    void lineTo(gfx::Point point);
    std::shared_ptr<gfx::Image> finish(const gfx::AffineTransform& canvasToBitmap);
    // The outline so far (in bitmap pixels once finished).
    const gfx::Path& lassoPath() const { return m_path; }

private:
    MaskCanvas* m_canvas;
    gfx::Path m_path;
};

} // namespace cutout
