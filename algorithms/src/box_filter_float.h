#pragma once

#include <cstdint>
#include <memory>

namespace TESSELO {

// Window means over float planes: the mean of the (2 radius + 1)^2 window around each pixel, pixels beyond
// the edges replaced by the nearest edge pixel. Running sums in single precision, rows first: each row sum
// starts as radius copies of the first sample plus samples 0..radius, then adds the sample entering on the
// right and subtracts the one leaving on the left; the columns of row sums follow the same scheme, and the
// sums are scaled by the single-precision reciprocal of the window area. A plane narrower or lower than the
// window is copied unchanged. Cost per pixel does not depend on the radius.
//
// One object serves any number of planes of one size (it keeps the row-sum plane); src and dst may be the
// same plane. Contiguous planes.
class BoxFilterFloat {
public:
    BoxFilterFloat(int32_t width, int32_t height, int32_t radius);

    void apply(const float* src, float* dst);

private:
    int32_t m_width;
    int32_t m_height;
    int32_t m_radius;
    std::unique_ptr<float[]> m_row_sums;
    std::unique_ptr<float[]> m_lanes;
};

} // namespace TESSELO
