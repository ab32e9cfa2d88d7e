/*
 * Paints a stroke into the mask while the finger moves, with the loupe following it. The first pan
 * event prepares the brush and opens the stroke, later ones stamp from the previous pixel to the
 * current one, and the last saves the mask as one step.
 */
#include <cutout/BrushTool.h>

#include <cutout/BrushImage.h>
#include <cutout/BrushSettings.h>
#include <cutout/CutoutViews.h>
#include <cutout/EraserUtil.h>
#include <cutout/GestureTouchView.h>
#include <cutout/MaskCanvas.h>
#include <cutout/ToolScreen.h>

#include <ui/GestureRecognizer.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/View.h>

#include <gfx/Image.h>

namespace cutout {

// Clearing the previous point keeps a new stroke from joining the old one, and clearing the mask
// keeps end() from saving an older result.
void BrushTool::begin(double softness) {
    m_previous.reset();
    m_mask.reset();
    // The brush of the last stroke stays when no new one can be made.
    if (m_canvas->eraserUtil())
        if (auto brush = brushImage(90, softness))
            m_canvas->eraserModel().strokeImage = std::move(brush);
    m_canvas->beginStroke();
}

// stamp() takes no arguments, so the model must be filled first. On the first move lastPoint is
// empty. A softness of 40 gives opacity 0.4.
std::shared_ptr<gfx::Image> BrushTool::moveTo(gfx::Point pixel, double diameter, double softness) {
    EraserModel& model = m_canvas->eraserModel();
    model.strokeSize = diameter;
    model.strokeDegree = softness;
    model.strokeOpacity = softness / 100;
    model.isRepair = m_repair;
    model.lastPoint = m_previous;
    model.currentPoint = pixel;
    m_mask = m_canvas->stamp();
    m_previous = pixel;
    return m_mask;
}

// Returns false and saves nothing when the stroke did not change the canvas or produced no mask.
bool BrushTool::end() {
    if (!m_canvas->changedSinceBegin() || !m_mask)
        return false;
    m_canvas->saveStep(m_mask);
    return true;
}

void BrushTool::pan(ui::PanGestureRecognizer& pan, ToolScreen& screen) {
    const double softness = screen.settings().degreeSize() * 2;
    const double zoom = screen.zoom();
    const gfx::Point finger = screen.finger(pan);
    const gfx::Point onBitmapView = screen.toBitmapView(finger);
    screen.moveCursors(onBitmapView);
    const gfx::Point working = screen.workingPoint(onBitmapView);
    screen.feedLoupe(working, 1);

    if (pan.state() == ui::GestureRecognizer::State::Began) {
        begin(softness);
        screen.showLoupe(screen.views().bitmapView().sharedAs<ui::View>());
    }
    screen.placeLoupe(finger);

    const gfx::Point point = screen.toCanvas(working);
    const double panelWidth = screen.views().panelView().frame().size.width;
    const double bitmapWidth = m_canvas->eraserModel().eraserSize.width;
    // Converts the on-screen size to bitmap pixels: stroke 30 at zoom 2, with a 1200 pixel bitmap
    // on a 300 point panel, gives 30 / 2 * 4 = 60. The checks avoid dividing by zero before
    // layout.
    const double diameter =
        panelWidth > 0 && zoom > 0 ? screen.settings().strokeSize() / zoom * (bitmapWidth / panelWidth) : 0;
    screen.showMask(moveTo(screen.canvasToBitmap().apply(point), diameter, softness));

    if (!ToolScreen::strokeEnded(pan))
        return;
    screen.hideLoupe();
    end();
}

} // namespace cutout
