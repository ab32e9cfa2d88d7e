/*
 * Works out how far a picture should be scaled to meet the decode target, and does the shrinking.
 * The whole-image shrink goes through shrinkRows, supplying its stored rows one by one in
 * premultiplied BGRA, so both paths average pixels in the same way. Nothing here enlarges pixels;
 * a factor above 1 is only a number for the caller.
 */
#include "AreaShrink.h"
#include "Codecs.h"
#include "PixelConversion.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gfx::codec {

double targetFactor(double width, double height, const ImageDecoder::Options& options, bool enlarge) {
    if (!options.targetPixelSize || width <= 0 || height <= 0)
        return 1;
    const Size target = *options.targetPixelSize;
    // Written as a negated test so that a NaN side also ends here, giving factor 1.
    if (!(target.width > 0 && target.height > 0))
        return 1;
    const double sx = target.width / width;
    const double sy = target.height / height;
    // A picture far longer than the box would cover it only at a size far larger than the box: the
    // long side stops at kMaxFillOvershoot times the box's.
    const double factor = options.targetFit == ImageDecoder::TargetFit::Fill
                              ? std::min(std::max(sx, sy), kMaxFillOvershoot * std::min(sx, sy))
                              : std::min(sx, sy);
    // With the 65535 × 976 picture and a 1000 × 1000 Fill box, sx is about 0.0153 and sy about
    // 1.02; the cap of 4 × 0.0153 wins, giving about 4000 × 60.
    return enlarge ? factor : std::min(factor, 1.0);
}

std::shared_ptr<Image> shrinkRows(int width, int height, int targetWidth, int targetHeight, bool opaque,
                                  const std::function<bool(int, std::span<std::uint8_t>)>& row) {
    // Checked before the buffer is sized, so a negative side never reaches the cast to size_t.
    if (width <= 0 || height <= 0 || targetWidth <= 0 || targetHeight <= 0 || targetWidth > width ||
        targetHeight > height)
        return nullptr;
    Bytes pixels(std::size_t(targetWidth) * targetHeight * 4);
    if (!shrinkArea(width, height, targetWidth, targetHeight, row, pixels))
        return nullptr;
    return Image::fromBuffer(Image::Format::BGRA8Premultiplied, targetWidth, targetHeight, std::move(pixels),
                             opaque);
}

std::shared_ptr<Image> shrink(const Image& image, int width, int height) {
    const int sourceWidth = image.pixelWidth();
    const Image::Format format = image.format();
    auto result = shrinkRows(sourceWidth, image.pixelHeight(), width, height, image.isOpaque(),
                             [&](int y, std::span<std::uint8_t> row) {
                                 const std::span<const std::uint8_t> stored(image.row(y),
                                                                            std::size_t(image.bytesPerRow()));
                                 // The copy's length comes from the destination span, not from
                                 // bytesPerRow, so padding at the end of a stored row is left
                                 // behind.
                                 if (format == Image::Format::BGRA8Premultiplied)
                                     std::memcpy(row.data(), stored.data(), row.size());
                                 else
                                     pixel::convert(stored, format, Image::Format::BGRA8Premultiplied,
                                                    std::size_t(sourceWidth), row);
                                 return true;
                             });
    return result ? result->withScale(image.scale(), image.orientation()) : nullptr;
}

} // namespace gfx::codec
