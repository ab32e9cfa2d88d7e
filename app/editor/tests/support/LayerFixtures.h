/*
 * Builds small in-memory pictures for tests and turns pictures back into bytes. A fill function
 * gives the colour of each pixel, and a solid picture is the case where it ignores the position.
 * For reading, a picture is first brought upright and to RGBA8, so that two of them can be
 * compared byte by byte.
 */
#pragma once

#include <gfx/Image.h>
#include <testkit/Pixels.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace editor::fixtures {

// An RGBA image filled by colour(x, y).
template <typename Fill> std::shared_ptr<gfx::Image> makeImage(int width, int height, Fill colour) {
    std::vector<std::uint8_t> pixels(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const testkit::Pixel p = colour(x, y);
            // Rows follow each other without padding: in a picture 10 wide, pixel (2, 1) starts at
            // byte (1 * 10 + 2) * 4 = 48.
            auto* out = pixels.data() + (std::size_t(y) * width + x) * 4;
            out[0] = std::uint8_t(p.r);
            out[1] = std::uint8_t(p.g);
            out[2] = std::uint8_t(p.b);
            out[3] = std::uint8_t(p.a);
        }
    return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, width, height, pixels);
}

inline std::shared_ptr<gfx::Image> solid(int width, int height, testkit::Pixel colour = testkit::red) {
    return makeImage(width, height, [&](int, int) { return colour; });
}

// The straight RGBA bytes of an image, for comparing pixels exactly.
inline std::vector<std::uint8_t> rgbaBytes(const gfx::Image& image) {
    auto straight = image.normalizedOrientation()->converted(gfx::Image::Format::RGBA8);
    return {straight->pixels().begin(), straight->pixels().end()};
}

} // namespace editor::fixtures
