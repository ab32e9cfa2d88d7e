/*
 * Cuts a photo to the shape the user has placed over its preview. Both public methods take their
 * geometry from canvasOf, which converts preview points to photo pixels, so the rectangle from
 * cropRect matches the image that render draws. When an input is missing or drawing fails, render
 * gives back the untouched photo with a null mask, which tells the caller that nothing was cut.
 */
#include <cutout/ShapeRender.h>

#include <cutout/ShapeGeometry.h>
#include <cutout/ShapeTransform.h>

#include <gfx/BlendMode.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <gfx/ImageRenderer.h>

#include <cmath>
#include <optional>

namespace cutout {

namespace {

struct Canvas {
    // Pixels per preview point.
    double k{0};
    // The photo's fitted rectangle, in pixels of the whole preview area at the photo's resolution.
    gfx::Rect fitted;
    // The kept part of that area; the canvas covers only this.
    gfx::Rect crop;
};

// A 3000 by 2000 photo in an area of 300 by 400 points has a preview 300 wide, so k is 10 and the
// fitted size is 3000 by 2000. With a photoFactor of 0.9 the crop is 2700 by 1800.
std::optional<Canvas> canvasOf(const gfx::Image& photo, gfx::Size area) {
    const gfx::Size pixels = ShapeGeometry::uprightPixelSize(photo);
    // Written as a negated test so that NaN sizes are turned away too.
    if (!(pixels.width > 0 && pixels.height > 0 && area.width > 0 && area.height > 0))
        return std::nullopt;
    const double aspect = pixels.width / pixels.height;
    const gfx::Rect preview = ShapeGeometry::aspectFit(aspect, area);
    const double k = pixels.width / preview.width();
    const gfx::Rect fitted = ShapeGeometry::aspectFit(aspect, {k * area.width, k * area.height});
    const double f = ShapeGeometry::photoFactor;
    const double x = fitted.midX() - fitted.width() * f / 2;
    const double y = fitted.midY() - fitted.height() * f / 2;
    // Position and size become whole pixels, as the canvas needs. A photo of one pixel rounds down
    // to width 0 and is refused below.
    const gfx::Rect crop{std::ceil(x), std::ceil(y), std::floor(fitted.width() * f),
                         std::floor(fitted.height() * f)};
    if (crop.width() < 1 || crop.height() < 1)
        return std::nullopt;
    return Canvas{k, fitted, crop};
}

} // namespace

gfx::Rect ShapeRender::cropRect() const {
    if (!photo)
        return {};
    const auto canvas = canvasOf(*photo, area);
    return canvas ? canvas->crop : gfx::Rect{};
}

ShapeRender::Result ShapeRender::render() const {
    if (!photo || !mask)
        return {photo, nullptr};
    const auto canvas = canvasOf(*photo, area);
    if (!canvas)
        return {photo, nullptr};
    const gfx::Rect& fitted = canvas->fitted;
    const gfx::Rect& crop = canvas->crop;
    // Mask and cut-out share one renderer, so they have the same size and line up pixel for pixel.
    const gfx::ImageRenderer renderer(crop.size, 1, false);

    const auto place = ShapeTransform::placementOf(trans);
    const double w = ShapeGeometry::shapeFactor * place.sx * fitted.width();
    const double h = ShapeGeometry::shapeFactor * place.sy * fitted.height();
    auto placedMask = renderer.image([&](gfx::Context& context) {
        // The steps act on the mask in reverse order: its centre goes to the origin, it turns
        // about that centre, moves to the photo's centre plus the user's offset, and shifts into
        // the crop. The offset is in preview points, so with k at 10 a tx of 5 moves it 50 pixels.
        context.translate(-crop.x(), -crop.y());
        context.translate(canvas->k * place.tx + fitted.midX(), canvas->k * place.ty + fitted.midY());
        context.rotate(place.angle);
        context.translate(-w / 2, -h / 2);
        context.drawImage(*mask, {0, 0, w, h});
    });
    if (!placedMask)
        return {photo, nullptr};

    // The photo fills the crop rectangle before rounding (0.9 of its fitted rectangle).
    const double f = ShapeGeometry::photoFactor;
    // Keeps the fraction that rounding took from the crop. If the exact left edge is 150.4 the
    // crop starts at 151, and the photo is drawn at x -0.6.
    const gfx::Rect drawn{fitted.midX() - fitted.width() * f / 2 - crop.x(),
                          fitted.midY() - fitted.height() * f / 2 - crop.y(), fitted.width() * f,
                          fitted.height() * f};
    auto cutout = renderer.image([&](gfx::Context& context) {
        context.drawImage(*photo, drawn);
        // DestinationIn keeps the photo already drawn only where the mask drawn next is opaque, so
        // the photo has to come first.
        context.setBlendMode(gfx::BlendMode::DestinationIn);
        context.drawImage(*placedMask, {0, 0, crop.width(), crop.height()});
    });
    if (!cutout)
        return {photo, nullptr};
    return {cutout, placedMask};
}

} // namespace cutout
