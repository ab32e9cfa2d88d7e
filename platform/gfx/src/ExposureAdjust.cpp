/*
 * Changes an image's exposure by `ev` stops. Each possible byte value is decoded from the sRGB
 * curve to linear light, multiplied by 2 to the power of `ev` and encoded again; the rows then
 * need only table lookups.
 */
#include <gfx/ExposureAdjust.h>
#include <gfx/PixelKernel.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace gfx {

namespace {

double toLinear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double toEncoded(double l) {
    return l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1 / 2.4) - 0.055;
}

} // namespace

std::shared_ptr<Image> ExposureAdjust::apply(const Image& input, double ev) {
    // Every byte maps to one byte: one table serves all three channels.
    std::array<std::uint8_t, 256> table;
    const double gain = std::exp2(ev);
    for (int i = 0; i < 256; ++i) {
        // Light beyond white is cut off. With `ev` 1, byte 128 is about 0.216 linear, doubles to
        // 0.432 and encodes to 176.
        const double linear = std::min(1.0, toLinear(i / 255.0) * gain);
        table[i] = std::uint8_t(std::lround(std::clamp(toEncoded(linear), 0.0, 1.0) * 255));
    }
    return PixelKernel::applyRows(input,
                                  [&](int, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
                                      for (std::size_t i = 0; i + 3 < in.size(); i += 4) {
                                          out[i] = table[in[i]];
                                          out[i + 1] = table[in[i + 1]];
                                          out[i + 2] = table[in[i + 2]];
                                          // The fourth byte of a pixel is not a colour and is
                                          // copied unchanged.
                                          out[i + 3] = in[i + 3];
                                      }
                                  });
}

} // namespace gfx
