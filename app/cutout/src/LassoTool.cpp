/*
 * Turns a pan into a closed outline and keeps only the mask inside it. The path grows in canvas
 * coordinates and is drawn as a dashed layer until the gesture finishes; finish then maps it to
 * the bitmap, clips the canvas and saves a step.
 */
#include <cutout/LassoTool.h>

#include <cutout/CutoutViews.h>
#include <cutout/GestureTouchView.h>
#include <cutout/MaskCanvas.h>
#include <cutout/ToolScreen.h>

#include <ui/Layer.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/ShapeLayer.h>

#include <gfx/Image.h>

namespace cutout {

void LassoTool::begin(gfx::Point point) {
    m_path = gfx::Path();
    m_path.moveTo(point);
}

void LassoTool::lineTo(gfx::Point point) {
    m_path.lineTo(point);
}

// Transforms m_path in place, so it may run only once per outline; begin starts a fresh path. A
// null result from the canvas is passed on to the history and the caller.
std::shared_ptr<gfx::Image> LassoTool::finish(const gfx::AffineTransform& canvasToBitmap) {
    m_path.closeSubpath();
    m_path.apply(canvasToBitmap);
    std::shared_ptr<gfx::Image> clipped = m_canvas->clip(m_path);
    m_canvas->saveStep(clipped);
    return clipped;
}

void LassoTool::pan(ui::PanGestureRecognizer& pan, ToolScreen& screen) {
    const gfx::Point finger = screen.finger(pan);
    const double zoom = screen.zoom();
    screen.feedLoupe(finger, zoom);
    screen.placeLoupe(finger);
    auto& layer = screen.views().lassoLayer();
    switch (pan.state()) {
    case ui::GestureRecognizer::State::Began:
        // Thin and finely dashed on screen whatever the zoom.
        layer.setLineWidth(2 / zoom);
        // At zoom 4 a dash is 1.5 units long, which the magnification shows as 6.
        layer.setLineDashPattern({6 / zoom, 6 / zoom});
        begin(finger);
        screen.views().contentView().layer()->addSublayer(layer.sharedAs<ui::Layer>());
        layer.setPath(m_path);
        screen.showLoupe(screen.views().contentView().sharedAs<ui::View>());
        return;
    case ui::GestureRecognizer::State::Changed:
        lineTo(finger);
        layer.setPath(m_path);
        return;
    // Every state other than Began and Changed completes the outline and applies it.
    default:
        break;
    }
    gfx::Path closed = m_path;
    closed.closeSubpath();
    layer.setPath(closed);
    layer.removeFromSuperlayer();
    screen.hideLoupe();
    screen.showMask(finish(screen.canvasToBitmap()));
}

} // namespace cutout
