#pragma once

#include <cstdint>
#include <vector>

namespace TESSELO {

// Descriptor of an interleaved 8-bit image; the buffer belongs to whoever made the descriptor.
struct ImageData {
    uint8_t* data = nullptr; // first byte of row 0
    int32_t width = 0;
    int32_t height = 0;
    int32_t channels = 0; // 1 mask or grey, 3 packed RGB, 4 RGBA
    int32_t stride = 0;   // bytes from one row start to the next (>= width * channels)
    int32_t reserved = 0; // written 0, never read
    int32_t mode = 0;     // 1 = first and third channels exchanged where a routine honours it
};

struct Point {
    int32_t x = 0;
    int32_t y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

// Covers columns x .. x + width - 1 and rows y .. y + height - 1.
struct Rect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    friend bool operator==(const Rect&, const Rect&) = default;
};

using Contour = std::vector<Point>;
using Contours = std::vector<std::vector<Point>>;

} // namespace TESSELO
