#pragma once

#include <memory>

namespace gfx {
class Image;
}

namespace cutout {

class CutoutViews;
class MaskCanvas;

// The smooth tool: on entering it takes a snapshot of the mask and hides the undo controls; each level of
// its menu erodes the snapshot anew; leaving it keeps a smoothed mask as a step. Main thread only.
class SmoothMode {
public:
    // Both must outlive the mode.
    SmoothMode(MaskCanvas& canvas, CutoutViews& views) : m_canvas(&canvas), m_views(&views) {}

    void enterSmooth();
    // Erodes the snapshot taken on entering by `level` (0 to 5) × 2 pixels.
    void applySmooth(int level);
    // Saves a level other than 0 as a step, resets the menu and shows the undo controls again.
    void commitSmooth();
    // The snapshot while the mode is on; none otherwise.
    const std::shared_ptr<gfx::Image>& maskForSmooth() const { return m_maskForSmooth; }

private:
    MaskCanvas* m_canvas;
    CutoutViews* m_views;
    std::shared_ptr<gfx::Image> m_maskForSmooth;
};

} // namespace cutout
