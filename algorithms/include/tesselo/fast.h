#pragma once

#include <tesselo/export.h>

#include <cstdint>
#include <vector>

namespace TESSELO {

// One detected corner: its column and row, and its score (0..254) when non-maximum suppression is on, 0
// when it is off.
struct KeyPoint {
    int32_t x = 0;
    int32_t y = 0;
    float response = 0.0f;
    friend bool operator==(const KeyPoint&, const KeyPoint&) = default;
};

// FAST corners, 9 of 16 (Rosten and Drummond): a pixel is a corner when at least 9 contiguous pixels of the
// 16 on the circle of radius 3 around it are all brighter than it by more than `threshold` (clamped to
// 0..255), or all darker by more. The image has 1, 3 or 4 channels (3: R, G, B; 4: mode 1 reads B, G, R)
// and rows `stride` bytes apart; a one-channel image must be contiguous (stride = width). Only pixels at
// least 3 away from every edge are tested, and with a mask (width x height contiguous bytes) only those
// whose mask byte is not 0. With nonmax, a corner is kept only when its score (the largest threshold at
// which it would still be a corner, minus 1) is above those of its eight neighbours (non-corners count 0).
// keypoints is cleared and filled in row order, then column order. Another channel count, or a padded
// one-channel image, logs "input channels error!\n" and leaves keypoints as they were.
TESSELO_API void fast_9_16(const uint8_t* image, std::vector<KeyPoint>& keypoints, int32_t width,
                           int32_t height, int32_t channels, int32_t stride, int32_t mode, int32_t threshold,
                           bool nonmax, const uint8_t* mask);

} // namespace TESSELO
