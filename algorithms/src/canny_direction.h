#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace TESSELO {

// The gradient direction of the edge detector, quantised to 0, 45, 90 or 135 degrees. By definition the
// angle is atan2(gy, gx) * 57.29578 truncated to whole degrees (-180..180, y growing upwards), and
// -22..22 or beyond +-157 give 0, 23..67 and -157..-113 give 45, 68..112 and -112..-68 give 90, 113..157
// and -67..-23 give 135. The truncation puts the class boundaries at |angle| = 23, 68, 113 and 158.

// The definition itself, one arc tangent per call.
inline int canny_direction_exact(int32_t gx, int32_t gy) {
    const int angle =
        static_cast<int>(std::atan2(static_cast<double>(gy), static_cast<double>(gx)) * 57.29578);
    const int a = std::abs(angle);
    if (a <= 22 || a > 157) {
        return 0;
    }
    if (a >= 68 && a <= 112) {
        return 90;
    }
    return (a <= 67) == (angle > 0) ? 45 : 135;
}

// Codes of the classes 0, 45, 90 and 135: 0, 1, 2 and 3.
constexpr uint8_t kDirectionUndecided = 4;

// The tangents of the class boundaries (in the 57.29578 scale) in units of 1/8192, rounded: for gx >= 0 the
// boundaries are 23 and 68, for gx < 0 (where the angle is pi - theta) 158 and 113.
constexpr int32_t kSlopeOne = 8192;
constexpr int32_t kTan23 = 3477;          // 0.42447481 * 8192
constexpr int32_t kTan68 = 20276;         // 2.47508678 * 8192
constexpr int32_t kTanPiMinus158 = 3310;  // 0.40402625 * 8192
constexpr int32_t kTanPiMinus113 = 19299; // 2.35585248 * 8192

// The same classes without an arc tangent: the sign of |gy| * 8192 - |gx| * tangent tells on which side
// of a boundary the slope lies. The rounded tangent is off by at most |gx| / 2 in that sum, so a sum
// within |gx| + 1 of 0 gives kDirectionUndecided, for the definition to settle (a few in a million).
inline uint8_t canny_direction_code(int32_t gx, int32_t gy) {
    const int32_t ax = gx < 0 ? -gx : gx;
    const int32_t ay = gy < 0 ? -gy : gy;
    const bool right = gx >= 0;
    const int32_t to_low = ay * kSlopeOne - ax * (right ? kTan23 : kTanPiMinus158);
    const int32_t to_high = ay * kSlopeOne - ax * (right ? kTan68 : kTanPiMinus113);
    const bool undecided = std::abs(to_low) <= ax + 1 || std::abs(to_high) <= ax + 1;
    const uint8_t diagonal = right == (gy > 0) ? 1 : 3;
    const uint8_t decided = gy == 0 || to_low < 0 ? 0 : to_high >= 0 ? 2 : diagonal;
    return gy != 0 && undecided ? kDirectionUndecided : decided;
}

} // namespace TESSELO
