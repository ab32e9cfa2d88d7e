/*
 * Runs a caller's function over an image in RGBA8 and returns a new image with the input's scale
 * and orientation. apply() wraps a per-pixel function on floats as a row function and passes it to
 * applyRows(), which hands out ranges of rows through forEachRowRange(). A row function gets a
 * separate slice of the output for its row.
 */
#include <gfx/Image.h>
#include <gfx/PixelKernel.h>

#include <gfx/RowThreads.h>

#include <algorithm>

namespace gfx {

std::shared_ptr<Image> PixelKernel::applyRows(const Image& input, const RowFunction& function) {
    auto source = input.format() == Image::Format::RGBA8 ? input.withScale(1, Image::Orientation::Up)
                                                         : input.converted(Image::Format::RGBA8);
    const int width = source->pixelWidth();
    const int height = source->pixelHeight();
    const std::size_t rowBytes = std::size_t(width) * 4;
    // The row functions write every byte of their output rows.
    auto image = Image::fromWriter(Image::Format::RGBA8, width, height, [&](std::span<std::uint8_t> out) {
        forEachRowRange(height, [&](int y0, int y1) {
            for (int y = y0; y < y1; ++y)
                function(y, {source->row(y), rowBytes}, out.subspan(rowBytes * y, rowBytes));
        });
    });
    // The result was built without the input's scale and orientation, so they are put back here.
    return image->withScale(input.scale(), input.orientation());
}

std::shared_ptr<Image> PixelKernel::apply(const Image& input, const Function& function) {
    // Rounds to nearest (the value is not negative after the clamp).
    auto toByte = [](float v) { return std::uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return applyRows(input, [&](int y, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
        for (std::size_t i = 0; i + 3 < in.size(); i += 4) {
            // Channels run from 0 to 1, so a function that returns its pixel unchanged gives back
            // the same bytes.
            const Pixel p{in[i] / 255.0f, in[i + 1] / 255.0f, in[i + 2] / 255.0f, in[i + 3] / 255.0f};
            const Pixel r = function(p, int(i / 4), y);
            // Results outside 0 to 1 are clamped: 1.2 becomes 255, while 0.5 becomes 128.
            out[i] = toByte(r.r);
            out[i + 1] = toByte(r.g);
            out[i + 2] = toByte(r.b);
            out[i + 3] = toByte(r.a);
        }
    });
}

} // namespace gfx
