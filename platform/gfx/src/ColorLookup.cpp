#include <gfx/ColorLookup.h>
#include <gfx/Image.h>
#include <gfx/PixelKernel.h>

#include <algorithm>
#include <cmath>

namespace gfx {

std::shared_ptr<Image> ColorLookup::apply(const Image& input, const Image& table, double intensity) {
    const int w = table.pixelWidth();
    const int h = table.pixelHeight();
    int dimension = 0;
    int tilesPerRow = 0;
    if (w == h) {
        dimension = int(std::lround(std::cbrt(double(w) * h)));
        tilesPerRow = dimension > 0 ? w / dimension : 0;
        if (dimension < 2 || tilesPerRow * dimension != w || tilesPerRow * tilesPerRow < dimension)
            return nullptr;
    } else if (h >= 2 && w == h * h) {
        dimension = h;
        tilesPerRow = dimension;
    } else {
        return nullptr;
    }
    auto lut = table.converted(Image::Format::RGBA8);
    const int d = dimension;
    auto sample = [&](int r, int g, int b, int channel) {
        const int tx = (b % tilesPerRow) * d + r;
        const int ty = (b / tilesPerRow) * d + g;
        return float(lut->row(ty)[tx * 4 + channel]);
    };
    const float mix = float(std::clamp(intensity, 0.0, 1.0));
    return PixelKernel::applyRows(
        input, [&](int, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
            for (std::size_t i = 0; i + 3 < in.size(); i += 4) {
                // Cube coordinates and the weights of the eight surrounding entries.
                float pos[3];
                int lo[3], hi[3];
                for (int c = 0; c < 3; ++c) {
                    pos[c] = in[i + c] / 255.0f * float(d - 1);
                    lo[c] = std::min(int(pos[c]), d - 2);
                    hi[c] = lo[c] + 1;
                    pos[c] -= float(lo[c]);
                }
                for (int c = 0; c < 3; ++c) {
                    float value = 0;
                    for (int corner = 0; corner < 8; ++corner) {
                        const int r = corner & 1 ? hi[0] : lo[0];
                        const int g = corner & 2 ? hi[1] : lo[1];
                        const int b = corner & 4 ? hi[2] : lo[2];
                        const float weight = (corner & 1 ? pos[0] : 1 - pos[0]) *
                                             (corner & 2 ? pos[1] : 1 - pos[1]) *
                                             (corner & 4 ? pos[2] : 1 - pos[2]);
                        value += weight * sample(r, g, b, c);
                    }
                    const float mixed = in[i + c] + (value - in[i + c]) * mix;
                    out[i + c] = std::uint8_t(std::lround(std::clamp(mixed, 0.0f, 255.0f)));
                }
                out[i + 3] = in[i + 3];
            }
        });
}

} // namespace gfx
