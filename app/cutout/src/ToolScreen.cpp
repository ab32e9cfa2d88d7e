/*
 * Gives the canvas tools their shared link to the screen: where the finger is, which point they
 * work on, the loupe and the shown mask. A touch is read in the gesture view, converted to the
 * bitmap view, shifted by the brush offset and, for the finders, scaled to photo pixels. The class
 * owns none of the objects it is built from, so they must outlive it.
 */
#include <cutout/ToolScreen.h>

#include <cutout/BrushControls.h>
#include <cutout/BrushSettings.h>
#include <cutout/CanvasGestures.h>
#include <cutout/CutoutViews.h>
#include <cutout/GestureTouchView.h>
#include <cutout/MangifyRenderView.h>
#include <cutout/MangifyView.h>
#include <cutout/MaskCanvas.h>

#include <foundation/ScreenMetrics.h>

#include <ui/ImageView.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/ViewController.h>

#include <gfx/Color.h>
#include <gfx/Image.h>

#include <cmath>

namespace cutout {

// The address of the photo's shared pointer is kept, not a copy, so a photo replaced later is seen
// here. The argument must therefore be a lasting variable, not a temporary.
ToolScreen::ToolScreen(ui::ViewController& owner, CutoutViews& views, const BrushSettings& settings,
                       BrushControls& controls, const CanvasGestures& gestures, const MaskCanvas& canvas,
                       const std::shared_ptr<gfx::Image>& photo)
    : m_owner(&owner), m_views(&views), m_settings(&settings), m_controls(&controls), m_gestures(&gestures),
      m_canvas(&canvas), m_photo(&photo) {}

double ToolScreen::zoom() const {
    return m_gestures->canvasZoom();
}

// A cancelled or failed pan counts as ended too, so a tool can close a stroke that the system
// interrupts.
bool ToolScreen::strokeEnded(const ui::GestureRecognizer& pan) {
    using State = ui::GestureRecognizer::State;
    const State state = pan.state();
    return state == State::Ended || state == State::Cancelled || state == State::Failed;
}

// While more than one finger is down, the last stored location is returned, so a second finger
// does not pull the stroke away. The first call stores a location whatever the number of touches.
gfx::Point ToolScreen::finger(ui::PanGestureRecognizer& pan) {
    if (pan.numberOfTouches() <= 1 || !m_lastPanLocation)
        m_lastPanLocation = pan.location(&m_views->gestureView());
    return *m_lastPanLocation;
}

gfx::Point ToolScreen::toBitmapView(gfx::Point inCanvas) {
    return m_views->gestureView().convert(inCanvas, &m_views->bitmapView());
}

gfx::Point ToolScreen::toCanvas(gfx::Point inBitmapView) {
    return m_views->bitmapView().convert(inBitmapView, &m_views->gestureView());
}

// The tool works above the finger, which would otherwise cover the spot: with an offset size of
// 25, a touch at y 200 works at y 150.
gfx::Point ToolScreen::workingPoint(gfx::Point inBitmapView) const {
    return {inBitmapView.x, inBitmapView.y - 2 * m_settings->offsetSize()};
}

gfx::AffineTransform ToolScreen::canvasToBitmap() {
    const gfx::Size panel = m_views->panelView().frame().size;
    const gfx::Size bitmap = m_canvas->eraserModel().eraserSize;
    // A panel without a size would mean dividing by zero; the zero scale sends every point to the
    // origin instead.
    if (!(panel.width > 0 && panel.height > 0))
        return gfx::AffineTransform::scale(0, 0);
    return gfx::AffineTransform::scale(bitmap.width / panel.width, bitmap.height / panel.height);
}

std::optional<gfx::Point> ToolScreen::photoPoint(gfx::Point workingInBitmapView) {
    auto& imageView = m_views->imageView();
    const double width = imageView.bounds().size.width;
    if (!photo() || width == 0)
        return std::nullopt;
    // The finders work on the photo's pixels.
    const double k = photo()->pixelWidth() / width;
    const gfx::Point inImage = m_views->bitmapView().convert(workingInBitmapView, &imageView);
    return gfx::Point{inImage.x * k, inImage.y * k};
}

int ToolScreen::magicRadius() {
    const double canvasWidth = m_views->imageView().bounds().size.width;
    if (!photo() || !(canvasWidth > 0))
        return 0;
    const double k = photo()->pixelWidth() / canvasWidth;
    // Dividing by the zoom keeps the circle the same size on screen, and the half turns a diameter
    // into a radius. With k = 4, a size of 30 and a zoom of 2, the radius is 4 * 15 * 0.5 = 30.
    // Rounding up keeps a tiny positive size from becoming 0.
    return int(std::ceil(k * (m_settings->magicSize() / zoom()) * 0.5));
}

void ToolScreen::moveCursors(gfx::Point point) {
    m_controls->moveTouchCursors(point);
}

// The loupe and its content view each take the backdrop and the render view, so both must be given
// the same ones. hideLoupe takes the loupe out of the owner's view again.
void ToolScreen::showLoupe(const std::shared_ptr<ui::View>& renderView) {
    auto& loupe = m_views->mangifyView();
    m_owner->view()->addSubview(loupe.sharedAs<ui::View>());
    const gfx::Color backdrop = m_views->containerView().backgroundColor().value_or(gfx::Color::clear());
    loupe.setBgColor(backdrop);
    loupe.contentView().setBgColor(backdrop);
    loupe.setHidden(false);
    loupe.setRenderView(renderView);
    loupe.contentView().setRenderView(renderView);
}

// Point and zoom also go to both views, or the two would disagree about what is magnified.
void ToolScreen::feedLoupe(gfx::Point point, double zoom) {
    auto& loupe = m_views->mangifyView();
    loupe.setRenderPoint(point);
    loupe.contentView().setRenderPoint(point);
    loupe.contentView().setNeedsDisplay();
    loupe.setZoomScale(zoom);
    loupe.contentView().setZoomScale(zoom);
}

void ToolScreen::placeLoupe(gfx::Point fingerInCanvas) {
    const gfx::Point onScreen = m_views->gestureView().convert(fingerInCanvas, m_owner->view().get());
    // The round trip through the canvas transform leaves noise in the last bits; a finger exactly at
    // the middle of the screen counts as the left half.
    const double fingerX = std::round(onScreen.x * 1e6) / 1e6;
    auto& container = m_views->containerView();
    // The loupe sits on the side away from the finger. In a container 390 wide it is at x 10 for a
    // finger on the right half and at 280 otherwise, which leaves a margin of 10 beside its width
    // of 100.
    const double x = foundation::screenWidth() / 2 < fingerX ? 10 : container.frame().size.width - 110;
    m_views->mangifyView().setFrame({x, container.frame().minY() + 10, 100, 100});
}

void ToolScreen::hideLoupe() {
    m_views->mangifyView().removeFromSuperview();
}

std::shared_ptr<gfx::Image> ToolScreen::shownMask() {
    return m_views->maskView().image();
}

void ToolScreen::showMask(std::shared_ptr<gfx::Image> image) {
    m_views->maskView().setImage(std::move(image));
}

} // namespace cutout
