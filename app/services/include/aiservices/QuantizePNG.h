#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace aiservices {

// The PNG in `png` re-encoded as an 8-bit palette PNG (colour type 3, alpha kept in the palette), with
// the palette chosen at quality 0...`maximumQuality` and the pixels dithered onto it. None when the PNG
// does not decode, the palette cannot be made within the quality range, or the encoding fails or is
// empty. Any thread.
std::optional<std::vector<std::uint8_t>> quantizePNG(std::span<const std::uint8_t> png, int maximumQuality);

} // namespace aiservices
