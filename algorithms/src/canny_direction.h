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

// The same classes without an arc tangent: the slope |gy| / |gx| is compared with the tangents of the
// boundaries (taken in the 57.29578 scale). A slope within a hair of a boundary, where rounding could
// decide, is settled by the definition.
inline int canny_direction(int32_t gx, int32_t gy) {
    if (gy == 0) {
        return 0;
    }
    // tan(b / 57.29578) for b = 23, 68 (for gx >= 0) and 180 - 158 = 22, 180 - 113 = 67 (for gx < 0), where
    // 180 stands for pi * 57.29578.
    constexpr double kTan23 = 0.42447481218349187;
    constexpr double kTan68 = 2.47508678154287;
    constexpr double kTanPiMinus158 = 0.4040262530957713;
    constexpr double kTanPiMinus113 = 2.3558524756061505;
    const double ax = std::abs(gx), ay = std::abs(gy);
    const double low = ax * (gx >= 0 ? kTan23 : kTanPiMinus158);
    const double high = ax * (gx >= 0 ? kTan68 : kTanPiMinus113);
    const double margin = 1e-6 * (ax + ay);
    if (std::abs(ay - low) <= margin || std::abs(ay - high) <= margin) {
        return canny_direction_exact(gx, gy);
    }
    if (gx >= 0) {
        if (ay < low) {
            return 0;
        }
        if (ay >= high) {
            return 90;
        }
        return gy > 0 ? 45 : 135;
    }
    // The angle is 180 - theta (or theta - 180): near 0 class for a shallow slope.
    if (ay < low) {
        return 0;
    }
    if (ay >= high) {
        return 90;
    }
    return gy > 0 ? 135 : 45;
}

} // namespace TESSELO
