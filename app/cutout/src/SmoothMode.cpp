#include <cutout/SmoothMode.h>

#include <cutout/CutoutViews.h>
#include <cutout/MaskCanvas.h>
#include <cutout/MetalHandler.h>
#include <cutout/SmoothMenu.h>

#include <ui/ImageView.h>

#include <gfx/Image.h>

namespace cutout {

void SmoothMode::enterSmooth() {
    // A snapshot still held (smooth chosen again, or left only for the shape tool) stays the base.
    if (!m_maskForSmooth)
        m_maskForSmooth = m_views->maskView().image();
    m_views->smoothMenu().setSelectedIndex(0);
    m_views->smoothMenu().updateButtons();
    m_views->setUndoControlsHidden(true);
}

void SmoothMode::applySmooth(int level) {
    if (!m_maskForSmooth)
        return;
    // Every level starts from the snapshot, so levels never add up and 0 gives the snapshot back.
    std::shared_ptr<const gfx::Image> eroded = MetalHandler::shared().erode(m_maskForSmooth, 2 * level);
    if (!eroded)
        return;
    // Images are immutable; the bitmap and the mask view only read it.
    auto image = std::const_pointer_cast<gfx::Image>(eroded);
    m_canvas->load(image);
    m_views->maskView().setImage(std::move(image));
}

void SmoothMode::commitSmooth() {
    auto& menu = m_views->smoothMenu();
    if (menu.selectedIndex() != 0)
        m_canvas->saveStep(m_views->maskView().image());
    menu.setSelectedIndex(0);
    menu.updateButtons();
    m_maskForSmooth.reset();
    m_views->setUndoControlsHidden(false);
}

} // namespace cutout
