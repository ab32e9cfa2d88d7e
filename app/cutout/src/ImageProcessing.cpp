/*
 * Converts images into masks through offscreen bitmaps of the image's pixel size. One path
 * extracts alpha bytes, which grayImageWithDilate then hardens and widens into a grey image; the
 * other turns red values into alpha. Failures come back as an empty optional or a null image.
 */
#include <cutout/ImageProcessing.h>

#include "ReducedCopy.h"

#include <core/Logger.h>
#include <gfx/BitmapContext.h>
#include <gfx/Context.h>
#include <gfx/Image.h>
#include <tesselo/mask_ops.h>

#include <algorithm>

namespace cutout {

namespace {

constexpr int kDilateRadius = 15;
constexpr int kOpaqueAbove = 100;

} // namespace

// The bitmap draws straight into the vector, one byte per pixel with no row padding, so the row
// stride equals the width. The flush comes before the vector is returned so that it holds the
// finished drawing.
std::optional<std::vector<std::uint8_t>> toGrayData(const gfx::Image& image) {
    const auto size = PixelSize::of(image);
    if (size.width < 1 || size.height < 1)
        return std::nullopt;
    std::vector<std::uint8_t> alpha(std::size_t(size.width) * size.height, 0);
    gfx::BitmapContext bitmap(alpha, size.width, size.height, size.width,
                              gfx::BitmapContext::ByteLayout::Alpha8);
    if (!bitmap.isValid())
        return std::nullopt;
    bitmap.context().drawImage(image, gfx::Rect{0, 0, double(size.width), double(size.height)});
    bitmap.flush();
    return alpha;
}

// Alpha is cut to two levels before the dilation, so faint edge pixels do not get widened. The
// growth is fixed at kDilateRadius.
std::shared_ptr<gfx::Image> grayImageWithDilate(const gfx::Image& image, double /*radius*/) {
    auto alpha = toGrayData(image);
    if (!alpha) {
        core::Logger::error("Could not create CGContext.");
        return nullptr;
    }
    const auto size = PixelSize::of(image);
    std::vector<std::uint8_t> thresholded(alpha->size(), 0);
    TESSELO::threshold(alpha->data(), thresholded.data(), size.width, size.height, kOpaqueAbove, 255);
    std::vector<std::uint8_t> dilated(alpha->size(), 0);
    TESSELO::dilate_mask(thresholded.data(), dilated.data(), size.width, size.height, kDilateRadius);
    auto grey = gfx::Image::fromBuffer(gfx::Image::Format::Gray8, size.width, size.height, std::move(dilated),
                                       /*opaque=*/true);
    if (!grey)
        core::Logger::error("Could not create CGImage.");
    return grey;
}

// Reads red as the mask value. A pixel with red 200, green 255 and blue 50 becomes blue 50, green
// 200, red 200, alpha 200.
std::shared_ptr<gfx::Image> toAlphaMaskImage(const gfx::Image& image) {
    const auto size = PixelSize::of(image);
    if (size.width < 1 || size.height < 1)
        return nullptr;
    gfx::BitmapContext bitmap(size.width, size.height, gfx::BitmapContext::ByteLayout::RGBAPremultipliedLast);
    if (!bitmap.isValid())
        return nullptr;
    bitmap.context().drawImage(image, gfx::Rect{0, 0, double(size.width), double(size.height)});
    bitmap.flush();
    // To the drawing order B, G, R, A with alpha = red. Colour bytes above the new alpha are lowered to
    // it, so that a colour image still gives valid premultiplied pixels.
    auto data = bitmap.data();
    std::vector<std::uint8_t> pixels(data.size());
    for (std::size_t i = 0; i + 3 < data.size(); i += 4) {
        const auto alpha = data[i];
        pixels[i] = std::min(data[i + 2], alpha);
        pixels[i + 1] = std::min(data[i + 1], alpha);
        pixels[i + 2] = alpha;
        pixels[i + 3] = alpha;
    }
    auto mask = gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, size.width, size.height,
                                       std::move(pixels));
    // The buffer holds bare pixels, so the source's scale is put back on the finished image.
    return mask ? mask->withScale(image.scale(), gfx::Image::Orientation::Up) : nullptr;
}

} // namespace cutout
