#pragma once

#include <cstdint>
#include <span>

namespace cutout {

// Splits the brush circle of radius `radius` around the seed into the part to remove and the part to
// keep. `source` holds width × height pixels as 32-bit words (red the lowest byte, alpha the highest);
// `result` as many words, all ones on entry: removed pixels become 0. False (result untouched) when the
// seed lies outside the image or on a transparent pixel.
bool magicRegionGrow(std::span<const std::uint32_t> source, std::span<std::uint32_t> result, int width,
                     int height, int seedX, int seedY, int radius);

} // namespace cutout
