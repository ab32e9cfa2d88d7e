#pragma once

namespace text {

// Width factor of the synthetic bold stroke: the stroke is value(point size) × point size wide, thinner
// relative to the size as the text grows.
struct FloatInterpFunc {
    static double value(double pointSize);
};

} // namespace text
