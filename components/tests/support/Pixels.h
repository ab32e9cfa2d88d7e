#pragma once

#include <gfx/Image.h>

#include <cmath>
#include <cstdint>

// One pixel of an image as straight 0..255 components.
struct Pixel {
    int r{0}, g{0}, b{0}, a{0};
};

// The pixel at point (x, y) of an image drawn at its scale.
inline Pixel pixelAt(const gfx::Image& image, double x, double y) {
    auto drawable = image.drawable();
    const int px = int(std::floor(x * image.scale()));
    const int py = int(std::floor(y * image.scale()));
    const std::uint8_t* p = drawable->row(py) + 4 * px;
    Pixel out;
    out.a = p[3];
    auto unpremultiply = [&](int v) { return out.a == 0 ? 0 : int(std::lround(v * 255.0 / out.a)); };
    out.b = unpremultiply(p[0]);
    out.g = unpremultiply(p[1]);
    out.r = unpremultiply(p[2]);
    return out;
}

inline bool near(Pixel got, Pixel want, int tolerance = 10) {
    return std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
           std::abs(got.b - want.b) <= tolerance && std::abs(got.a - want.a) <= tolerance;
}
