/*
 * Gives a size-dependent factor, falling linearly from 1/24 to 1/32.
 */
#include <text/Render/FloatInterpFunc.h>

namespace text {

namespace {

constexpr double smallSize = 9;
constexpr double smallFactor = 1.0 / 24;
constexpr double largeSize = 36;
constexpr double largeFactor = 1.0 / 32;

} // namespace

double FloatInterpFunc::value(double pointSize) {
    if (pointSize <= smallSize)
        return smallFactor;
    if (pointSize > largeSize)
        return largeFactor;
    // Halfway, at 22.5 points, this gives 7/192, about 0.0365.
    return smallFactor + (pointSize - smallSize) / (largeSize - smallSize) * (largeFactor - smallFactor);
}

} // namespace text
