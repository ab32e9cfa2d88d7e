/*
 * Fits shapes into boxes and matches masks to a photo's proportions. shapeMask draws a document
 * into a given size, while normalizedMask brings an existing mask to a square and cuts from it the
 * centred part with the photo's aspect.
 */
#include <cutout/ShapeGeometry.h>

#include <cutout/SVGDocument.h>

#include <foundation/ImageUtilities.h>

#include <gfx/Image.h>

#include <ui/ContentMode.h>

namespace cutout::ShapeGeometry {

// The height of `box` and the aspect must not be zero, as both are divisors. An aspect of 2 in a
// box of 100 × 100 takes the second case: 100 × 50, placed at (0, 25).
gfx::Rect aspectFit(double aspect, gfx::Size box) {
    const double boxAspect = box.width / box.height;
    const gfx::Size fitted = boxAspect >= aspect ? gfx::Size{aspect * box.height, box.height}
                                                 : gfx::Size{box.width, box.width / aspect};
    return {(box.width - fitted.width) / 2, (box.height - fitted.height) / 2, fitted.width, fitted.height};
}

gfx::Size uprightPixelSize(const gfx::Image& photo) {
    const gfx::Size points = photo.size();
    return {points.width * photo.scale(), points.height * photo.scale()};
}

std::shared_ptr<gfx::Image> shapeMask(const SVGDocument& document, gfx::Size size) {
    if (!(size.width > 0 && size.height > 0))
        return nullptr;
    const gfx::Size natural = document.naturalSize();
    const gfx::Rect fitted = aspectFit(natural.width / natural.height, size);
    // Drawn from the vector source at the size it will occupy, so the step below places the shape
    // rather than enlarging a small bitmap.
    auto rendered = document.render(fitted.size);
    if (!rendered)
        return nullptr;
    return foundation::ImageUtilities::resized(*rendered, size, 1, ui::ContentMode::ScaleAspectFit);
}

std::shared_ptr<gfx::Image> normalizedMask(const std::shared_ptr<gfx::Image>& mask, const gfx::Image& photo) {
    if (!mask)
        return mask;
    const double side = maskSide;
    auto square =
        foundation::ImageUtilities::resized(*mask, {side, side}, 1, ui::ContentMode::ScaleAspectFit);
    // When the resizing or the cropping fails, the caller gets its own mask back unchanged, not
    // null.
    if (!square)
        return mask;
    const gfx::Size pixels = uprightPixelSize(photo);
    const double aspect = pixels.width / pixels.height;
    // The longer side of the photo takes the whole square. A photo of 4000 × 2000 has aspect 2, so
    // the crop is full width and half height, starting a quarter of the side down.
    const gfx::Size crop = aspect > 1 ? gfx::Size{side, side / aspect} : gfx::Size{side * aspect, side};
    auto cropped =
        square->cropped({(side - crop.width) / 2, (side - crop.height) / 2, crop.width, crop.height});
    return cropped ? cropped : mask;
}

} // namespace cutout::ShapeGeometry
