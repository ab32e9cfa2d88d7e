/*
 * Turns an image upright, then passes it with its metadata to the PNG, JPEG or WebP codec and
 * returns that codec's result unchanged.
 */
#include <gfx/ImageEncoder.h>

#include "Codecs.h"

namespace gfx {

namespace {

std::shared_ptr<const Image> upright(const Image& image) {
    // Nothing to turn here; withScale supplies the shared_ptr, at scale 1.
    if (image.orientation() == Image::Orientation::Up)
        return image.withScale(1, Image::Orientation::Up);
    return image.normalizedOrientation();
}

} // namespace

std::optional<std::vector<std::uint8_t>> ImageEncoder::png(const Image& image, const ImageMetadata& metadata,
                                                           PngCompression compression) {
    // The temporary shared_ptr lives until the full expression ends, so the reference holds
    // throughout the encode.
    return codec::encodePng(*upright(image), metadata, compression == PngCompression::Fast);
}

std::optional<std::vector<std::uint8_t>> ImageEncoder::jpeg(const Image& image, double quality,
                                                            const ImageMetadata& metadata) {
    // The codec clamps quality to 0..1 and rounds it to a percentage of at least 1: 0.856 gives
    // 86, 0.004 gives 1.
    return codec::encodeJpeg(*upright(image), quality, metadata);
}

std::optional<std::vector<std::uint8_t>> ImageEncoder::webp(const Image& image, double quality,
                                                            const ImageMetadata& metadata) {
    return codec::encodeWebp(*upright(image), quality, metadata);
}

} // namespace gfx
