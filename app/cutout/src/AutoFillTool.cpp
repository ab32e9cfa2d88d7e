/*
 * Cuts the photo with the mask on screen and flood-fills the cutout from the point under the
 * brush, then keeps that region on the canvas. The cursors follow the finger during the gesture,
 * but the fill waits until the stroke has ended. The result is saved as a step before the screen
 * shows it.
 */
#include <cutout/AutoFillTool.h>

#include <cutout/BrushSettings.h>
#include <cutout/FloodFillHandler.h>
#include <cutout/MaskCanvas.h>
#include <cutout/MetalHandler.h>
#include <cutout/ToolScreen.h>

#include <foundation/ImageUtilities.h>

#include <ui/PanGestureRecognizer.h>

#include <gfx/Image.h>

namespace cutout {

std::optional<std::shared_ptr<gfx::Image>> AutoFillTool::fill(const std::shared_ptr<gfx::Image>& photo,
                                                              const std::shared_ptr<gfx::Image>& mask,
                                                              gfx::Point point, int threshold) {
    auto cutout = foundation::ImageUtilities::applyingMaskImage(photo, mask);
    // Masking leaves colours scaled by alpha at soft edges, so the alpha is divided out before the
    // fill compares pixels.
    auto straight = MetalHandler::shared().unpremultiply(cutout);
    if (!straight)
        return std::nullopt;
    const FloodFillHandler handler(*straight);
    auto region = handler.floodFillStartPoint(point, threshold, 0);
    // A missing or empty region returns before keepOnly, so the canvas is unchanged and no step is
    // saved.
    if (!region || region->pixelWidth() == 0 || region->pixelHeight() == 0)
        return std::nullopt;
    std::shared_ptr<gfx::Image> filled = m_canvas->keepOnly(*region);
    m_canvas->saveStep(filled);
    return filled;
}

void AutoFillTool::pan(ui::PanGestureRecognizer& pan, ToolScreen& screen) {
    const gfx::Point finger = screen.finger(pan);
    const gfx::Point onBitmapView = screen.toBitmapView(finger);
    screen.moveCursors(onBitmapView);
    if (!ToolScreen::strokeEnded(pan))
        return;
    auto mask = screen.shownMask();
    const auto point = screen.photoPoint(screen.workingPoint(onBitmapView));
    if (!point || !mask)
        return;
    if (auto filled = fill(screen.photo(), mask, *point, screen.settings().autoThreshold()))
        screen.showMask(*filled);
}

} // namespace cutout
