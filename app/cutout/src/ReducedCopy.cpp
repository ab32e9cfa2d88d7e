/*
 * Turns an image into a small RGBA byte buffer: pixel size first, then one scale factor for both
 * sides, then whole dimensions, then the drawing itself.
 */
#include "ReducedCopy.h"

#include <gfx/BitmapContext.h>
#include <gfx/Context.h>
#include <gfx/Image.h>

#include <algorithm>

namespace cutout {

PixelSize PixelSize::of(const gfx::Image& image) {
    const auto size = image.size();
    return {static_cast<int>(size.width * image.scale()), static_cast<int>(size.height * image.scale())};
}

ReducedCopy ReducedCopy::of(const gfx::Image& image) {
    ReducedCopy copy;
    const auto pixelSize = PixelSize::of(image);
    if (pixelSize.width < 1 || pixelSize.height < 1)
        return copy;
    // kMaxSide is a double, so these divisions keep their fractions. The 1.0 stops small images
    // from being enlarged. An image of 2048 × 1024 gives min(0.25, 0.5, 1) = 0.25, hence 512 ×
    // 256.
    copy.scale = std::min({kMaxSide / pixelSize.width, kMaxSide / pixelSize.height, 1.0});
    copy.exactWidth = copy.scale * pixelSize.width;
    copy.exactHeight = copy.scale * pixelSize.height;
    copy.width = static_cast<int>(copy.exactWidth);
    copy.height = static_cast<int>(copy.exactHeight);
    // A long thin image can lose a side to truncation: 2000 × 2 has scale 0.256, and its height of
    // 0.512 becomes 0. A fresh value is returned so that the scale is 0 again too.
    if (copy.width < 1 || copy.height < 1)
        return {};
    copy.pixels.assign(std::size_t(copy.width) * copy.height * 4, 0);
    gfx::BitmapContext bitmap(copy.pixels, copy.width, copy.height, copy.width * 4,
                              gfx::BitmapContext::ByteLayout::RGBAPremultipliedLast);
    if (!bitmap.isValid())
        return {};
    bitmap.context().drawImage(image, gfx::Rect{0, 0, double(copy.width), double(copy.height)});
    bitmap.flush();
    return copy;
}

} // namespace cutout
