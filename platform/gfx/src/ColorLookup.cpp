#include <gfx/ColorLookup.h>
#include <gfx/Image.h>
#include <gfx/PixelKernel.h>

#include <algorithm>
#include <cmath>
#include <vector>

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
    auto lut = table.format() == Image::Format::RGBA8 ? table.withScale(1, Image::Orientation::Up)
                                                      : table.converted(Image::Format::RGBA8);
    const int d = dimension;
    const std::size_t lutRowBytes = std::size_t(lut->pixelWidth()) * 4;
    // Byte offset of the entry (r, g, b) in the table.
    auto entry = [&](int r, int g, int b) {
        return std::size_t((b / tilesPerRow) * d + g) * lutRowBytes +
               std::size_t((b % tilesPerRow) * d + r) * 4;
    };
    // Offsets of r, g and b along their axes, so that entry(r, g, b) = red[r] + green[g] + blue[b].
    const auto axis = std::size_t(d);
    std::vector<std::size_t> red(axis), green(axis), blue(axis);
    for (int i = 0; i < d; ++i) {
        red[std::size_t(i)] = entry(i, 0, 0);
        green[std::size_t(i)] = entry(0, i, 0);
        blue[std::size_t(i)] = entry(0, 0, i);
    }
    const std::uint8_t* entries = lut->pixels().data();
    const float mix = float(std::clamp(intensity, 0.0, 1.0));
    return PixelKernel::applyRows(input, [&](int, std::span<const std::uint8_t> in,
                                             std::span<std::uint8_t> out) {
        for (std::size_t i = 0; i + 3 < in.size(); i += 4) {
            // Cube coordinates and the weights of the eight surrounding entries.
            float pos[3];
            int lo[3];
            for (int c = 0; c < 3; ++c) {
                pos[c] = in[i + c] / 255.0f * float(d - 1);
                lo[c] = std::min(int(pos[c]), d - 2);
                pos[c] -= float(lo[c]);
            }
            const std::size_t r[2] = {red[std::size_t(lo[0])], red[std::size_t(lo[0] + 1)]};
            const std::size_t g[2] = {green[std::size_t(lo[1])], green[std::size_t(lo[1] + 1)]};
            const std::size_t b[2] = {blue[std::size_t(lo[2])], blue[std::size_t(lo[2] + 1)]};
            float value[3] = {0, 0, 0};
            for (int corner = 0; corner < 8; ++corner) {
                const float weight = (corner & 1 ? pos[0] : 1 - pos[0]) * (corner & 2 ? pos[1] : 1 - pos[1]) *
                                     (corner & 4 ? pos[2] : 1 - pos[2]);
                const std::uint8_t* e = entries + r[corner & 1] + g[(corner >> 1) & 1] + b[corner >> 2];
                for (int c = 0; c < 3; ++c)
                    value[c] += weight * float(e[c]);
            }
            for (int c = 0; c < 3; ++c) {
                const float mixed = in[i + c] + (value[c] - in[i + c]) * mix;
                // Rounds to nearest (the value is not negative after the clamp).
                out[i + c] = std::uint8_t(std::clamp(mixed, 0.0f, 255.0f) + 0.5f);
            }
            out[i + 3] = in[i + 3];
        }
    });
}

} // namespace gfx
