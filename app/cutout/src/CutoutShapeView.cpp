/*
 * Draws the photo fitted into the view with a dark veil over it, and cuts the mask out of that
 * veil at the place m_trans gives; each setter asks for a redraw.
 */
#include <cutout/CutoutShapeView.h>

#include <cutout/ShapeGeometry.h>
#include <cutout/ShapeTransform.h>

#include <gfx/BlendMode.h>
#include <gfx/Color.h>
#include <gfx/Context.h>
#include <gfx/Image.h>

namespace cutout {

void CutoutShapeView::setOriginalImage(std::shared_ptr<gfx::Image> image) {
    m_originalImage = std::move(image);
    setNeedsDisplay();
}

void CutoutShapeView::setMaskImage(std::shared_ptr<gfx::Image> image) {
    m_maskImage = std::move(image);
    setNeedsDisplay();
}

void CutoutShapeView::setTrans(const gfx::AffineTransform& trans) {
    m_trans = trans;
    setNeedsDisplay();
}

void CutoutShapeView::draw(gfx::Context& context, const gfx::Rect&) {
    const gfx::Rect area = bounds();
    context.clearRect(area);
    if (!m_originalImage)
        return;
    const gfx::Size pixels = ShapeGeometry::uprightPixelSize(*m_originalImage);
    // Written as a negated test so that NaN sizes are refused too, before the division below.
    if (!(pixels.width > 0 && pixels.height > 0 && area.width() > 0 && area.height() > 0))
        return;
    const gfx::Rect fitted = ShapeGeometry::aspectFit(pixels.width / pixels.height, area.size);

    context.beginTransparencyLayer();
    const double f = ShapeGeometry::photoFactor;
    // Moving to the centre, scaling and moving back scales the photo about the view's centre, not
    // its corner.
    context.translate(area.midX(), area.midY());
    context.scale(f, f);
    context.translate(-area.midX(), -area.midY());
    context.drawImage(*m_originalImage, fitted);
    context.endTransparencyLayer();

    if (!m_maskImage)
        return;
    // The separate layer matters: DestinationOut then erases the veil alone, and the photo drawn
    // earlier stays whole.
    context.beginTransparencyLayer();
    context.setFillColor(gfx::Color::rgb(0, 0, 0, ShapeGeometry::veilAlpha));
    context.fillRect(area);
    const auto place = ShapeTransform::placementOf(m_trans);
    const double w = ShapeGeometry::shapeFactor * place.sx * fitted.width();
    const double h = ShapeGeometry::shapeFactor * place.sy * fitted.height();
    context.translate(place.tx + fitted.midX(), place.ty + fitted.midY());
    context.rotate(place.angle);
    // The origin is at the shape's centre and already turned; stepping back by half the size makes
    // the mask turn about its own middle.
    context.translate(-w / 2, -h / 2);
    context.setBlendMode(gfx::BlendMode::DestinationOut);
    context.drawImage(*m_maskImage, {0, 0, w, h});
    context.endTransparencyLayer();
}

} // namespace cutout
