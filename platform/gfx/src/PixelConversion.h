#pragma once

#include <gfx/Image.h>

#include <cstdint>
#include <span>
#include <vector>

namespace gfx::pixel {

// Premultiplying rounds to nearest; unpremultiplying rounds to nearest and saturates at 255;
// a fully transparent pixel unpremultiplies to all zeros.
inline std::uint8_t premultiply(std::uint8_t c, std::uint8_t a) {
    return std::uint8_t((c * a + 127) / 255);
}

inline std::uint8_t unpremultiply(std::uint8_t c, std::uint8_t a) {
    if (a == 0)
        return 0;
    unsigned v = (c * 255u + a / 2u) / a;
    return std::uint8_t(v > 255 ? 255 : v);
}

// Rec. 601 luma of a straight colour, in 8.8 fixed point.
inline std::uint8_t luma(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return std::uint8_t((77 * r + 150 * g + 29 * b + 128) >> 8);
}

// Converts tightly packed pixels between image formats. Rules, per pixel:
//   RGBA → BGRA premultiplied: premultiply and reorder; BGRA → RGBA: unpremultiply and reorder.
//   Gray → RGBA/BGRA: (g, g, g, 255); A8 → RGBA/BGRA: black with alpha a.
//   RGBA/BGRA → Gray: luma of the straight colour (alpha dropped); → A8: the alpha byte.
//   Gray ↔ A8: the byte is kept.
std::vector<std::uint8_t> convert(std::span<const std::uint8_t> source, Image::Format from, Image::Format to,
                                  std::size_t pixelCount);
// The same into `out`, which holds pixelCount pixels of `to` (every byte is written).
void convert(std::span<const std::uint8_t> source, Image::Format from, Image::Format to,
             std::size_t pixelCount, std::span<std::uint8_t> out);

// Re-lays out pixels of `bytesPerPixel` so that they display upright for `orientation`; width and
// height are updated (swapped for the quarter turns).
std::vector<std::uint8_t> orient(std::span<const std::uint8_t> source, int& width, int& height,
                                 int bytesPerPixel, Image::Orientation orientation);

} // namespace gfx::pixel
