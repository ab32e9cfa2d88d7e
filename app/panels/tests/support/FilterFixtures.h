/*
 * Builds small pictures in memory and measures images against each other. The builders fill a
 * packed byte vector, row after row, and move it into a new shared image, while the helpers read
 * one pixel, compare two images or weigh a colour. Nothing is kept between calls, so equal
 * arguments give equal bytes.
 */
#pragma once

#include <gfx/Image.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

// Small images for the filter tests: straight RGBA8 unless said otherwise.
namespace filterfixtures {

using Rgba = std::array<std::uint8_t, 4>;

inline std::shared_ptr<gfx::Image> solid(int width, int height, Rgba colour) {
    std::vector<std::uint8_t> px(std::size_t(width) * height * 4);
    for (std::size_t i = 0; i < px.size(); i += 4)
        std::copy(colour.begin(), colour.end(), px.begin() + std::ptrdiff_t(i));
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(px));
}

// 256 × height: column x is the grey x, opaque.
inline std::shared_ptr<gfx::Image> greyRamp(int height = 8) {
    std::vector<std::uint8_t> px(std::size_t(256) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < 256; ++x) {
            std::uint8_t* p = px.data() + (std::size_t(y) * 256 + x) * 4;
            p[0] = p[1] = p[2] = std::uint8_t(x);
            p[3] = 255;
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 256, height, std::move(px));
}

// A photo stand-in: smooth colour gradients with hashed noise of ±12 levels; the right quarter
// half-transparent, a bottom strip fully transparent (with colour left in it).
inline std::shared_ptr<gfx::Image> photoLike(int width = 96, int height = 64) {
    std::vector<std::uint8_t> px(std::size_t(width) * height * 4);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // The noise depends on x and y alone and unsigned overflow wraps, so the picture is
            // the same on each run. The three colours of a pixel share one noise value: at (0, 0)
            // the hash is 0, noise is -16, the scaled noise is -12, and the pixel becomes 18, 28,
            // 208.
            std::uint32_t h = std::uint32_t(x) * 73856093u ^ std::uint32_t(y) * 19349663u;
            h = (h ^ (h >> 13)) * 0x5bd1e995u;
            const int noise = int(h >> 27) - 16; // -16...15
            auto channel = [&](double v) {
                return std::uint8_t(std::clamp(int(std::lround(v)) + noise * 3 / 4, 0, 255));
            };
            std::uint8_t* p = px.data() + (std::size_t(y) * width + x) * 4;
            p[0] = channel(30 + 200.0 * x / width);
            p[1] = channel(40 + 180.0 * y / height);
            p[2] = channel(220 - 150.0 * (x + y) / (width + height));
            // At 96 × 64 alpha is 128 from x = 72 on; rows 60 to 63 then override it with 0.
            p[3] = x >= width * 3 / 4 ? 128 : 255;
            if (y >= height - 4)
                p[3] = 0;
        }
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(px));
}

inline Rgba pixel(const gfx::Image& image, int x, int y) {
    auto rgba =
        image.format() == gfx::Image::Format::RGBA8 ? nullptr : image.converted(gfx::Image::Format::RGBA8);
    // `p` may point into the converted copy, so `rgba` has to stay alive until the four bytes are
    // read.
    const std::uint8_t* p = (rgba ? *rgba : image).row(y) + std::size_t(x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The largest difference between two same-sized RGBA8 images over all bytes.
inline int maxDifference(const gfx::Image& a, const gfx::Image& b) {
    int worst = 0;
    // Runs over the length of a, so b must hold at least as many bytes; alpha counts too, and
    // empty images give 0.
    for (std::size_t i = 0; i < a.pixels().size(); ++i)
        worst = std::max(worst, std::abs(int(a.pixels()[i]) - int(b.pixels()[i])));
    return worst;
}

inline bool sameBytes(const gfx::Image& a, const gfx::Image& b) {
    return a.pixelWidth() == b.pixelWidth() && a.pixelHeight() == b.pixelHeight() &&
           std::equal(a.pixels().begin(), a.pixels().end(), b.pixels().begin(), b.pixels().end());
}

inline double luminance709(Rgba c) {
    // The weights add up to 1, so a grey x gives x; alpha is ignored.
    return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2];
}

} // namespace filterfixtures
