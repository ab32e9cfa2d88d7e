#pragma once

#include <core/Expected.h>

#include <cstdint>
#include <span>
#include <vector>

namespace aiservices {

// The PNG in `png` re-encoded as an 8-bit palette PNG (colour type 3, alpha kept in the palette), with
// the palette chosen at quality 0...`maximumQuality` and the pixels dithered onto it. An error
// "undecodable" when the PNG does not decode, "encoding-failed" when the palette cannot be made within
// the quality range or the encoding fails or is empty; the message gives the library's reason. Any thread.
core::Expected<std::vector<std::uint8_t>> quantizePNG(std::span<const std::uint8_t> png, int maximumQuality);

} // namespace aiservices
