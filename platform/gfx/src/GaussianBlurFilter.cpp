/*
 * Blurs a copy of an image at scale 1 and upright, then gives the result the input's scale and
 * orientation.
 */
#include <gfx/GaussianBlur.h>
#include <gfx/Image.h>

#include "GaussianBlur.h"

namespace gfx {

std::shared_ptr<Image> GaussianBlur::apply(const Image& input, double radius) {
    const bool oneChannel = input.format() == Image::Format::Gray8 || input.format() == Image::Format::A8;
    // One-channel formats and premultiplied BGRA are blurred as stored; other formats are
    // converted first, leaving 1 or 4 channels.
    auto source = oneChannel || input.format() == Image::Format::BGRA8Premultiplied
                      ? input.withScale(1, Image::Orientation::Up)
                      : input.converted(Image::Format::BGRA8Premultiplied);
    auto image = Image::fromWriter(
        source->format(), source->pixelWidth(), source->pixelHeight(),
        [&](std::span<std::uint8_t> out) {
            // The radius is used directly as sigma.
            blur::gaussian(source->pixels(), out, source->pixelWidth(), source->pixelHeight(),
                           oneChannel ? 1 : 4, radius);
        },
        input.isOpaque());
    return image->withScale(input.scale(), input.orientation());
}

} // namespace gfx
