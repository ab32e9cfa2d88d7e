/*
 * Recolours an image pixel by pixel: each output channel is one matrix row multiplied by the
 * input's r, g, b and a and summed, plus that channel's bias.
 */
#include <gfx/ColorMatrix.h>
#include <gfx/PixelKernel.h>

namespace gfx {

std::shared_ptr<Image> ColorMatrix::apply(const Image& input) const {
    auto row = [](const std::array<float, 4>& m, const PixelKernel::Pixel& p, float bias) {
        return m[0] * p.r + m[1] * p.g + m[2] * p.b + m[3] * p.a + bias;
    };
    return PixelKernel::apply(input, [&](PixelKernel::Pixel p, int, int) {
        return PixelKernel::Pixel{row(red, p, bias[0]), row(green, p, bias[1]), row(blue, p, bias[2]),
                                  row(alpha, p, bias[3])};
    });
}

} // namespace gfx
