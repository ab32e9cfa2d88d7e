#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace aiservices {

// A digest's bytes as lower-case hex, two digits per byte, without separator.
std::string md5HexString(std::span<const std::uint8_t> digest);

// The MD5 digest of the text's UTF-8 bytes as 32 lower-case hex digits.
std::string md5(std::string_view text);

} // namespace aiservices
