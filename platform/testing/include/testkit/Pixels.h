#pragma once

#include <gfx/Image.h>

#include <gtest/gtest.h>

#include <ostream>

namespace testkit {

// One pixel as straight (not premultiplied) 0..255 components.
struct Pixel {
    int r{0}, g{0}, b{0}, a{0};
    bool operator==(const Pixel&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Pixel& pixel);

// The pixel under point (x, y) of an image drawn at its scale (points, not device pixels). Throws
// std::out_of_range outside the image.
Pixel pixelAt(const gfx::Image& image, double x, double y);

// Every component of `got` within `tolerance` of `want`'s.
bool near(Pixel got, Pixel want, int tolerance = 10);

// The pixel under (x, y) matches `want`: alpha within `tolerance`, and the colour too where `want` is
// visible at all.
::testing::AssertionResult pixelNear(const gfx::Image& image, double x, double y, Pixel want,
                                     int tolerance = 8);

inline constexpr Pixel transparent{0, 0, 0, 0};
inline constexpr Pixel red{255, 0, 0, 255};
inline constexpr Pixel green{0, 255, 0, 255};
inline constexpr Pixel blue{0, 0, 255, 255};
inline constexpr Pixel white{255, 255, 255, 255};
inline constexpr Pixel black{0, 0, 0, 255};

} // namespace testkit
