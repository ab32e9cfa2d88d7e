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
    // For each channel and byte: the offsets of the two table entries around it along that channel's
    // axis (entry(r, g, b) is the sum of the three axes' offsets) and the weight of the upper one.
    struct AxisStep {
        std::size_t low, high;
        float t;
    };
    std::vector<AxisStep> steps(3 * 256);
    for (int c = 0; c < 3; ++c)
        for (int v = 0; v < 256; ++v) {
            const float pos = float(v) / 255.0f * float(d - 1);
            const int lo = std::min(int(pos), d - 2);
            auto offset = [&](int i) {
                return c == 0 ? entry(i, 0, 0) : c == 1 ? entry(0, i, 0) : entry(0, 0, i);
            };
            steps[std::size_t(c * 256 + v)] = {offset(lo), offset(lo + 1), pos - float(lo)};
        }
    const std::uint8_t* entries = lut->pixels().data();
    const float mix = float(std::clamp(intensity, 0.0, 1.0));
    return PixelKernel::applyRows(
        input, [&](int, std::span<const std::uint8_t> in, std::span<std::uint8_t> out) {
            for (std::size_t i = 0; i + 3 < in.size(); i += 4) {
                const AxisStep& r = steps[in[i]];
                const AxisStep& g = steps[256 + std::size_t(in[i + 1])];
                const AxisStep& b = steps[512 + std::size_t(in[i + 2])];
                // Trilinear: the eight surrounding entries, each weighted by its nearness along every axis.
                float value[3] = {0, 0, 0};
                for (int corner = 0; corner < 8; ++corner) {
                    const float weight = (corner & 1 ? r.t : 1 - r.t) * (corner & 2 ? g.t : 1 - g.t) *
                                         (corner & 4 ? b.t : 1 - b.t);
                    const std::uint8_t* e = entries + (corner & 1 ? r.high : r.low) +
                                            (corner & 2 ? g.high : g.low) + (corner & 4 ? b.high : b.low);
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
