#pragma once

#include <array>
#include <memory>

namespace gfx {

class Image;

// A 4 × 5 colour matrix on straight RGBA in 0...1: each output component is the dot product of
// its row with (r, g, b, a) plus the row's bias, clamped to 0...1.
struct ColorMatrix {
    std::array<float, 4> red{1, 0, 0, 0};
    std::array<float, 4> green{0, 1, 0, 0};
    std::array<float, 4> blue{0, 0, 1, 0};
    std::array<float, 4> alpha{0, 0, 0, 1};
    std::array<float, 4> bias{0, 0, 0, 0};

    // Straight RGBA8 result.
    std::shared_ptr<Image> apply(const Image& input) const;
};

} // namespace gfx
