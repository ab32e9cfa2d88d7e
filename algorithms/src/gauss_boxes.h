#pragma once

#include <cstdint>
#include <vector>

namespace TESSELO {

// Box sizes whose repeated application approximates a Gaussian of the given sigma (Kovesi's fast
// almost-Gaussian filtering): clears sizes and appends n odd sizes, the smaller one wl first and then
// wl + 2, in single precision. n below 1 leaves sizes empty.
void boxes_for_gauss(std::vector<int32_t>& sizes, float sigma, int32_t n);

} // namespace TESSELO
