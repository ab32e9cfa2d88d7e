/*
 * Reads single pixels back from an image and compares them with an expected colour within a
 * tolerance. pixelNear calls pixelAt and wraps the outcome in a gtest result whose failure text
 * shows both colours.
 */
#pragma once

#include <gfx/Image.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

// One pixel of a premultiplied BGRA image, as straight 0..255 components.
struct Pixel {
    int r{0}, g{0}, b{0}, a{0};
};

// The pixel at point (x, y) of an image drawn at `scale`.
inline Pixel pixelAt(const gfx::Image& image, double x, double y) {
    auto drawable = image.drawable();
    // Flooring picks the pixel containing the point: at scale 2, x = 10.75 gives 21.5 and so
    // column 21. The point must lie inside the image, as neither index is checked.
    int px = int(std::floor(x * image.scale()));
    int py = int(std::floor(y * image.scale()));
    const std::uint8_t* p = drawable->row(py) + 4 * px;
    Pixel out;
    out.a = p[3];
    // Red stored as 128 under alpha 128 comes back as 128 * 255 / 128 = 255. Alpha 0 gives 0
    // instead of a division by zero.
    auto unpremultiply = [&](int v) { return out.a == 0 ? 0 : int(std::lround(v * 255.0 / out.a)); };
    out.b = unpremultiply(p[0]);
    out.g = unpremultiply(p[1]);
    out.r = unpremultiply(p[2]);
    return out;
}

inline ::testing::AssertionResult pixelNear(const gfx::Image& image, double x, double y, Pixel want,
                                            int tolerance = 8) {
    Pixel got = pixelAt(image, x, y);
    bool alphaOk = std::abs(got.a - want.a) <= tolerance;
    // Colour only matters where something is visible.
    bool colourOk =
        want.a == 0 || (std::abs(got.r - want.r) <= tolerance && std::abs(got.g - want.g) <= tolerance &&
                        std::abs(got.b - want.b) <= tolerance);
    if (alphaOk && colourOk)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is rgba(" << got.r << ", " << got.g << ", " << got.b << ", "
           << got.a << "), wanted rgba(" << want.r << ", " << want.g << ", " << want.b << ", " << want.a
           << ")";
}

constexpr Pixel transparent{0, 0, 0, 0};
constexpr Pixel red{255, 0, 0, 255};
constexpr Pixel green{0, 255, 0, 255};
constexpr Pixel blue{0, 0, 255, 255};
constexpr Pixel white{255, 255, 255, 255};
constexpr Pixel black{0, 0, 0, 255};
