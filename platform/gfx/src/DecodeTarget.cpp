/*
 * Scales images towards a requested pixel size: one function works out the factor from the decoder
 * options, the other resamples an image to exact dimensions through Cairo.
 */
#include "Codecs.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace gfx::codec {

// Fill takes the larger ratio so the target is covered, otherwise the smaller so the image fits
// inside. For 400 × 200 into 100 × 100 that is 0.5 or 0.25. A missing or unusable target gives 1,
// and without `enlarge` the factor stops at 1.
double targetFactor(double width, double height, const ImageDecoder::Options& options, bool enlarge) {
    if (!options.targetPixelSize || width <= 0 || height <= 0)
        return 1;
    const Size target = *options.targetPixelSize;
    if (!(target.width > 0 && target.height > 0))
        return 1;
    const double sx = target.width / width;
    const double sy = target.height / height;
    const double factor =
        options.targetFit == ImageDecoder::TargetFit::Fill ? std::max(sx, sy) : std::min(sx, sy);
    return enlarge ? factor : std::min(factor, 1.0);
}

std::shared_ptr<Image> shrink(const Image& image, int width, int height) {
    auto source = image.drawable();
    if (width <= 0 || height <= 0)
        return nullptr;
    // Halving first keeps the final box filter's footprint small (and the result close to a
    // straight area average).
    int level = 0;
    // Takes the smallest level still at least as large as the result on both axes. For 4000 × 3000
    // to 600 × 450 that is level 2 (1000 × 750), if it exists, since level 3 would be only 500
    // wide.
    while (level < source->maxLevel() && source->pixelWidth() >> (level + 1) >= width &&
           source->pixelHeight() >> (level + 1) >= height)
        ++level;
    auto from = level > 0 ? source->level(level) : source;
    Bytes pixels(std::size_t(width) * height * 4, 0);
    cairo_surface_t* target =
        cairo_image_surface_create_for_data(pixels.data(), CAIRO_FORMAT_ARGB32, width, height, width * 4);
    cairo_surface_t* s =
        cairo_image_surface_create_for_data(const_cast<unsigned char*>(from->pixels().data()),
                                            from->isOpaque() ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32,
                                            from->pixelWidth(), from->pixelHeight(), from->bytesPerRow());
    cairo_t* cr = cairo_create(target);
    cairo_scale(cr, double(width) / from->pixelWidth(), double(height) / from->pixelHeight());
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Repeats the edge pixels, so filtering at the border doesn't mix in transparency from outside
    // the image.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    // The surface borrows the memory of `pixels`, so it must be finished before the buffer is
    // moved into the result.
    cairo_surface_finish(target);
    cairo_surface_destroy(target);
    auto result = Image::fromBuffer(Image::Format::BGRA8Premultiplied, width, height, std::move(pixels),
                                    image.isOpaque());
    return result ? result->withScale(image.scale(), image.orientation()) : nullptr;
}

} // namespace gfx::codec
