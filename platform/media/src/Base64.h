#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace media::base64 {

// Standard alphabet with padding.
std::string encode(std::span<const std::uint8_t> bytes);
// Standard alphabet; padding optional, white space skipped; nothing for any other character.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

} // namespace media::base64
