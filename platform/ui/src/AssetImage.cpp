/*
 * Gives images a rendering mode and paints an image's shape in a single colour. withRenderingMode
 * wraps an image with the mode and any asset source, renderingModeOf reads the mode back, and
 * tinted builds a new bitmap from the alpha of the old one.
 */
#include <ui/AssetImage.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ui {

std::shared_ptr<AssetImage> AssetImage::withRenderingMode(const gfx::Image& image, ImageRenderingMode mode) {
    // Image views and buttons read the mode the image itself carries: set it there as well.
    const auto drawn = mode == ImageRenderingMode::AlwaysTemplate ? gfx::Image::RenderingMode::AlwaysTemplate
                       : mode == ImageRenderingMode::AlwaysOriginal
                           ? gfx::Image::RenderingMode::AlwaysOriginal
                           : gfx::Image::RenderingMode::Automatic;
    // An image that is already an asset keeps its source through the change of mode; a plain image
    // has none to pass on.
    auto* asset = dynamic_cast<const AssetImage*>(&image);
    return std::make_shared<AssetImage>(*image.withRenderingMode(drawn), mode,
                                        asset ? asset->source() : std::nullopt);
}

ImageRenderingMode AssetImage::renderingModeOf(const gfx::Image& image) {
    if (auto* asset = dynamic_cast<const AssetImage*>(&image))
        return asset->renderingMode();
    return ImageRenderingMode::Automatic;
}

// The colour is resolved for the given style, so a dynamic colour needs a new image when the style
// changes.
std::shared_ptr<gfx::Image> AssetImage::tinted(const gfx::Image& image, const gfx::Color& color,
                                               gfx::UserInterfaceStyle style) {
    auto source = image.drawable();
    auto c = color.components(style);
    int width = source->pixelWidth();
    int height = source->pixelHeight();
    // The cast comes first so that the product is computed in size_t and not in int.
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    auto pixel = [](double v) { return std::uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255)); };
    for (int y = 0; y < height; ++y) {
        const std::uint8_t* in = source->row(y);
        std::uint8_t* out = pixels.data() + std::size_t(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            // Only the shape counts: the tint, premultiplied by the pixel's alpha.
            double alpha = in[4 * x + 3] / 255.0 * c.alpha;
            // Bytes go blue, green, red, alpha. An opaque red tint over a pixel of alpha 51 gives
            // 0.2 and writes 0, 0, 51, 51.
            out[4 * x + 0] = pixel(c.blue * alpha);
            out[4 * x + 1] = pixel(c.green * alpha);
            out[4 * x + 2] = pixel(c.red * alpha);
            out[4 * x + 3] = pixel(alpha);
        }
    }
    auto result =
        gfx::Image::fromBuffer(gfx::Image::Format::BGRA8Premultiplied, width, height, std::move(pixels));
    // Scale and orientation are carried over from the source image; null means the buffer was not
    // accepted.
    return result ? result->withScale(image.scale(), image.orientation()) : nullptr;
}

} // namespace ui
