#pragma once

#include <algorithm>
#include <cstdint>

namespace panels {

// Small pieces the effect and adjustment renders share. Colours are straight, in 0...1.

// Rec. 709 luminance.
inline float luminance(float r, float g, float b) {
    return 0.2126f * r + 0.7152f * g + 0.0722f * b;
}

// std::clamp(v, 0, 1) (NaN and −0 pass through as there) in the form the compiler turns into
// minimum and maximum instructions, so that row loops run on several pixels at once.
inline float clamp01(float v) {
    return std::min(std::max(v, 0.0f), 1.0f);
}

inline float smoothstep(float edge0, float edge1, float x) {
    const float t = clamp01((x - edge0) / (edge1 - edge0));
    return t * t * (3 - 2 * t);
}

// Noise in [-0.5, 0.5) from a pixel's position alone (an integer hash), so that grain comes out the
// same on every run and whatever thread renders the row. `salt` keeps the effects' noises apart.
inline float positionNoise(int x, int y, std::uint32_t salt) {
    std::uint32_t h = std::uint32_t(x) * 0x8da6b343u ^ std::uint32_t(y) * 0xd8163841u ^ salt * 0xcb1ab31fu;
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return float(h >> 8) / 16777216.0f - 0.5f;
}

inline std::uint8_t toByte(float v) {
    return std::uint8_t(clamp01(v) * 255.0f + 0.5f);
}

} // namespace panels
