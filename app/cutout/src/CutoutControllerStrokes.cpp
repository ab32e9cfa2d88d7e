// The one-finger tools of the cutout screen: the eraser and repair brushes, the lasso, the magic brush
// and the auto fill. Each turns the pan's points into bitmap pixels or photo pixels, changes the mask
// bitmap and keeps each finished change as an undo step.
#include <cutout/CutoutController.h>

#include <cutout/BrushImage.h>
#include <cutout/CutoutMenuView.h>
#include <cutout/EraserUtil.h>
#include <cutout/FloodFillHandler.h>
#include <cutout/GestureTouchView.h>
#include <cutout/MagicHandler.h>
#include <cutout/MangifyRenderView.h>
#include <cutout/MangifyView.h>
#include <cutout/MetalHandler.h>

#include <foundation/ImageUtilities.h>
#include <foundation/ScreenMetrics.h>

#include <core/DispatchQueue.h>

#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/PanGestureRecognizer.h>
#include <ui/ShapeLayer.h>

#include <gfx/BlendMode.h>
#include <gfx/Context.h>
#include <gfx/Image.h>

#include <algorithm>
#include <cmath>

namespace cutout {

namespace {

// Cancelled and failed pans count as ended too, so a stroke that is broken off still reaches the
// closing part of its tool, where the loupe is removed and the change is kept.
bool hasEnded(const ui::GestureRecognizer& gesture) {
    using State = ui::GestureRecognizer::State;
    const State state = gesture.state();
    return state == State::Ended || state == State::Cancelled || state == State::Failed;
}

} // namespace

// The length of the matrix row (a, c) gives the scale whatever the rotation, and the translation
// has no part in it. At scale 2 turned by 90 degrees, a is 0 and c is 2 or -2, so the result is
// still 2.
double CutoutController::canvasZoom() const {
    const gfx::AffineTransform t = m_moveTrans.concatenating(m_scaleTrans).concatenating(m_rotateTrans);
    return std::sqrt(t.a * t.a + t.c * t.c);
}

gfx::Point CutoutController::panLocation(ui::PanGestureRecognizer& pan) {
    // A second finger does not move the tool: the stroke keeps the last point of its own finger.
    if (pan.numberOfTouches() <= 1 || !m_lastPanLocation)
        m_lastPanLocation = pan.location(&gestureView());
    return *m_lastPanLocation;
}

void CutoutController::panAction() {
    auto& pan = panGes();
    using State = ui::GestureRecognizer::State;
    if (pan.numberOfTouches() > 1 && (pan.state() == State::Began || pan.state() == State::Changed)) {
        // A second finger ends the stroke (keeping what it did) and leaves the canvas to the
        // two-finger gestures.
        pan.setEnabled(false);
        // Switching the recognizer off cancels the running pan, and switching it on again lets the
        // next one begin. The tools treat Cancelled like Ended, which is how the unfinished stroke
        // gets closed.
        pan.setEnabled(true);
        return;
    }
    switch (mainMenuView().selectType()) {
    case CutoutMenuType::eraser:
        eraserStroke(pan);
        break;
    case CutoutMenuType::repair:
        repairStroke(pan);
        break;
    case CutoutMenuType::lasso:
        lassoStroke(pan);
        break;
    case CutoutMenuType::magic:
        magicStroke(pan);
        break;
    case CutoutMenuType::auto_:
        autoFill(pan);
        break;
    default:
        break;
    }
}

// Attaches the loupe again for the new stroke, because the brushes and the lasso take it off its
// superview when they end. The brushes magnify the bitmap view, the lasso the content view.
void CutoutController::showLoupe(const std::shared_ptr<ui::View>& renderView) {
    auto& loupe = mangifyView();
    view()->addSubview(loupe.sharedAs<ui::View>());
    const gfx::Color backdrop = containerView().backgroundColor().value_or(gfx::Color::clear());
    loupe.setBgColor(backdrop);
    loupe.contentView().setBgColor(backdrop);
    loupe.setHidden(false);
    loupe.setRenderView(renderView);
    loupe.contentView().setRenderView(renderView);
}

void CutoutController::feedLoupe(gfx::Point point, double zoom) {
    auto& loupe = mangifyView();
    loupe.setRenderPoint(point);
    loupe.contentView().setRenderPoint(point);
    loupe.contentView().setNeedsDisplay();
    loupe.setZoomScale(zoom);
    loupe.contentView().setZoomScale(zoom);
}

// Puts the 100-point loupe on the side away from the finger, 10 points from the edge. With screen
// and container both 390 wide, a finger at 300 gives x = 10 and a finger at 100 gives x = 280.
void CutoutController::placeLoupe(gfx::Point fingerInCanvas) {
    const gfx::Point onScreen = gestureView().convert(fingerInCanvas, view().get());
    // The round trip through the canvas transform leaves noise in the last bits; a finger exactly at
    // the middle of the screen counts as the left half.
    const double fingerX = std::round(onScreen.x * 1e6) / 1e6;
    const double x = foundation::screenWidth() / 2 < fingerX ? 10 : containerView().frame().size.width - 110;
    mangifyView().setFrame({x, containerView().frame().minY() + 10, 100, 100});
}

// Maps canvas points to mask bitmap pixels. A 375 x 500 panel over a 1500 x 2000 bitmap scales by
// 4, so (100, 50) becomes (400, 200). A panel without a size maps everything to the origin instead
// of dividing by zero.
gfx::AffineTransform CutoutController::canvasToBitmap() {
    const gfx::Size panel = panelView().frame().size;
    const gfx::Size bitmap = m_eraserModel.eraserSize;
    if (!(panel.width > 0 && panel.height > 0))
        return gfx::AffineTransform::scale(0, 0);
    return gfx::AffineTransform::scale(bitmap.width / panel.width, bitmap.height / panel.height);
}

void CutoutController::eraserStroke(ui::PanGestureRecognizer& pan) {
    brushStroke(pan, false);
}

void CutoutController::repairStroke(ui::PanGestureRecognizer& pan) {
    brushStroke(pan, true);
}

// Runs one event of an eraser or repair stroke; the two differ in the isRepair flag alone. The
// event that ends the stroke is drawn as well, before the bitmap is compared with its state at the
// start.
void CutoutController::brushStroke(ui::PanGestureRecognizer& pan, bool repair) {
    const double softness = m_degreeSize * 2;
    const double zoom = canvasZoom();
    const gfx::Point finger = panLocation(pan);
    const gfx::Point onBitmapView = gestureView().convert(finger, &bitmapView());
    moveTouchCursors(onBitmapView);
    // The tool works above the finger so that the finger does not hide it. With an offset of 20, a
    // finger at y = 300 works at y = 260, measured in the bitmap view.
    const gfx::Point working{onBitmapView.x, onBitmapView.y - 2 * m_offsetSize};
    feedLoupe(working, 1);

    if (pan.state() == ui::GestureRecognizer::State::Began) {
        // Without this the first segment would join on to the previous stroke. The magic brush
        // even leaves a photo pixel in this field, which is no canvas point at all.
        m_previousPoint.reset();
        if (m_eraserUtil) {
            if (auto brush = brushImage(90, softness))
                m_eraserModel.strokeImage = std::move(brush);
            // A copy of the bytes is needed, since drawing changes the bitmap and the end of the
            // stroke compares against this state.
            const auto bytes = m_eraserUtil->bitmapData();
            m_preEditData.emplace(bytes.begin(), bytes.end());
        } else {
            m_preEditData.reset();
        }
        showLoupe(m_bitmapView);
    }
    placeLoupe(finger);

    // Back in canvas coordinates, because canvasToBitmap starts from those and not from the bitmap
    // view's.
    const gfx::Point point = bitmapView().convert(working, &gestureView());
    const gfx::AffineTransform toBitmap = canvasToBitmap();
    const double panelWidth = panelView().frame().size.width;
    // Dividing by the zoom keeps the brush the same size on screen, and the second factor turns
    // points into bitmap pixels. A size of 30 at zoom 2, with 1500 pixels over a 375-point panel,
    // gives 30 / 2 * 4 = 60 pixels.
    m_eraserModel.strokeSize =
        panelWidth > 0 && zoom > 0 ? m_strokeSize / zoom * (m_eraserModel.eraserSize.width / panelWidth) : 0;
    m_eraserModel.strokeDegree = softness;
    m_eraserModel.strokeOpacity = softness / 100;
    m_eraserModel.isRepair = repair;
    // The previous point is stored in canvas coordinates and scaled here. It is empty on the first
    // event of a stroke, when there is no segment to draw yet.
    m_eraserModel.lastPoint =
        m_previousPoint ? std::optional<gfx::Point>(toBitmap.apply(*m_previousPoint)) : std::nullopt;
    m_eraserModel.currentPoint = toBitmap.apply(point);
    maskView().setImage(m_eraserUtil ? m_eraserUtil->draw(m_eraserModel) : nullptr);
    m_previousPoint = point;

    if (!hasEnded(pan))
        return;
    mangifyView().removeFromSuperview();
    if (m_preEditData && m_eraserUtil) {
        const auto bytes = m_eraserUtil->bitmapData();
        // A stroke that left each byte as it was adds no undo step, for example erasing where
        // nothing was left.
        if (std::equal(bytes.begin(), bytes.end(), m_preEditData->begin(), m_preEditData->end()))
            return;
    }
    saveStep(maskView().image());
}

// Collects the finger's path in canvas coordinates while the pan runs, then closes it and clips
// the mask bitmap with it. The loupe follows the bare finger here, without the offset the brushes
// use.
void CutoutController::lassoStroke(ui::PanGestureRecognizer& pan) {
    const gfx::Point finger = panLocation(pan);
    const double zoom = canvasZoom();
    feedLoupe(finger, zoom);
    placeLoupe(finger);
    auto& layer = lassoLayer();
    switch (pan.state()) {
    case ui::GestureRecognizer::State::Began:
        m_previousPoint.reset();
        // Thin and finely dashed on screen whatever the zoom.
        layer.setLineWidth(2 / zoom);
        layer.setLineDashPattern({6 / zoom, 6 / zoom});
        m_lassoPath = gfx::Path();
        m_lassoPath.moveTo(finger);
        contentView().layer()->addSublayer(layer.sharedAs<ui::Layer>());
        layer.setPath(m_lassoPath);
        showLoupe(m_contentView);
        return;
    case ui::GestureRecognizer::State::Changed:
        m_lassoPath.lineTo(finger);
        layer.setPath(m_lassoPath);
        return;
    default:
        break;
    }
    // Joins the last point to the first, so an open curve still encloses an area.
    m_lassoPath.closeSubpath();
    layer.setPath(m_lassoPath);
    layer.removeFromSuperlayer();
    mangifyView().removeFromSuperview();
    // Scaled to bitmap pixels only now: until here the same path is what the layer shows, in
    // canvas points. The next stroke starts with a new path.
    m_lassoPath.apply(canvasToBitmap());
    std::shared_ptr<gfx::Image> clipped = m_eraserUtil ? m_eraserUtil->clip(m_lassoPath) : nullptr;
    maskView().setImage(clipped);
    // Kept as a step even when nothing changed.
    saveStep(clipped);
}

// Builds the finder from the photo with the mask applied, so what earlier steps removed is already
// missing from the image it works on.
void CutoutController::makeMagicHandler(const std::shared_ptr<gfx::Image>& photo,
                                        const std::shared_ptr<gfx::Image>& mask) {
    auto cutout = foundation::ImageUtilities::applyingMaskImage(photo, mask);
    if (cutout)
        m_magicMaskBuilder = std::make_unique<MagicHandler>(*cutout);
}

// Converts a working point to photo pixels. One factor taken from the widths serves both axes, so
// the image view must have the photo's proportions. A 3000-pixel photo in a 375-point view gives k
// = 8, and (100, 50) becomes (800, 400).
std::optional<gfx::Point> CutoutController::photoPoint(gfx::Point workingOnBitmapView) {
    const double width = imageView().bounds().size.width;
    if (!m_originalImage || width == 0)
        return std::nullopt;
    // The finders work on the photo's pixels.
    const double k = m_originalImage->pixelWidth() / width;
    const gfx::Point inImage = bitmapView().convert(workingOnBitmapView, &imageView());
    return gfx::Point{inImage.x * k, inImage.y * k};
}

// Merges a finder's result into the mask bitmap, stretched over its full size. Without an eraser
// bitmap the mask view is emptied.
void CutoutController::applyRegionImage(const gfx::Image& region) {
    if (!m_eraserUtil) {
        maskView().setImage(nullptr);
        return;
    }
    auto& context = m_eraserUtil->context();
    context.save();
    // DestinationIn multiplies what is there by the region's alpha. The region therefore marks
    // what stays, and pixels that are already clear cannot come back. The save and restore around
    // it keep this mode away from later drawing in the same context.
    context.setBlendMode(gfx::BlendMode::DestinationIn);
    context.drawImage(region, {0, 0, double(m_eraserUtil->pixelsWide()), double(m_eraserUtil->pixelsHigh())});
    context.restore();
    maskView().setImage(m_eraserUtil->image());
}

int CutoutController::magicRadius() {
    const double canvasWidth = imageView().bounds().size.width;
    if (!m_originalImage || !(canvasWidth > 0))
        return 0;
    const double k = m_originalImage->pixelWidth() / canvasWidth;
    // Half the brush size in photo pixels, with the zoom taken out. With k = 8, size 20 and zoom 2
    // this is 8 * 10 * 0.5 = 40. Rounding up keeps a tiny brush at a radius of at least 1.
    return int(std::ceil(k * (m_magicSize / canvasZoom()) * 0.5));
}

void CutoutController::magicStroke(ui::PanGestureRecognizer& pan) {
    if (!m_originalImage)
        return;
    const gfx::Point finger = panLocation(pan);
    const gfx::Point onBitmapView = gestureView().convert(finger, &bitmapView());
    moveTouchCursors(onBitmapView);
    switch (pan.state()) {
    case ui::GestureRecognizer::State::Began:
        m_shouldSaveStepForMagic = false;
        if (auto mask = maskView().image()) {
            // Built once per stroke from the cut-out as the stroke found it.
            std::weak_ptr<CutoutController> weak = weakAs<CutoutController>();
            // Runs in a later turn of the main queue, so Began returns without waiting for the
            // build. The photo and mask are captured as they are now, and the weak pointer lets
            // the screen go away before the job runs.
            core::DispatchQueue::main().async([weak, photo = m_originalImage, mask] {
                if (auto self = weak.lock())
                    self->makeMagicHandler(photo, mask);
            });
        }
        return;
    case ui::GestureRecognizer::State::Changed: {
        const auto point = photoPoint({onBitmapView.x, onBitmapView.y - 2 * m_offsetSize});
        if (!point || !m_magicMaskBuilder)
            return;
        auto region = m_magicMaskBuilder->magicStartPoint(*point, magicRadius());
        if (!region || region->pixelWidth() == 0 || region->pixelHeight() == 0)
            return;
        // Set only once a region has really been applied, so a stroke that found nothing leaves no
        // undo step.
        m_shouldSaveStepForMagic = true;
        applyRegionImage(*region);
        m_previousPoint = *point;
        return;
    }
    default:
        break;
    }
    if (m_shouldSaveStepForMagic)
        saveStep(maskView().image());
    m_shouldSaveStepForMagic = false;
}

// Fills once, at the point where the finger leaves; until then the pan just moves the cursors.
void CutoutController::autoFill(ui::PanGestureRecognizer& pan) {
    const gfx::Point finger = panLocation(pan);
    const gfx::Point onBitmapView = gestureView().convert(finger, &bitmapView());
    moveTouchCursors(onBitmapView);
    if (!hasEnded(pan))
        return;
    auto mask = maskView().image();
    const auto point = photoPoint({onBitmapView.x, onBitmapView.y - 2 * m_offsetSize});
    if (!point || !mask)
        return;
    auto cutout = foundation::ImageUtilities::applyingMaskImage(m_originalImage, mask);
    // Premultiplied colors are darkened by their alpha: full red at half opacity is stored as
    // about 128 instead of 255. Undoing that lets the fill compare the real colors at soft edges.
    auto straight = MetalHandler::shared().unpremultiply(cutout);
    if (!straight)
        return;
    const FloodFillHandler handler(*straight);
    auto region = handler.floodFillStartPoint(*point, m_autoThreshold, 0);
    if (!region || region->pixelWidth() == 0 || region->pixelHeight() == 0)
        return;
    applyRegionImage(*region);
    saveStep(maskView().image());
}

} // namespace cutout
