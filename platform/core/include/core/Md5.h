#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace core {

// MD5 digests (for file digests and names; not for security).
class Md5 {
public:
    static std::array<std::uint8_t, 16> digest(std::span<const std::uint8_t> bytes);
    static std::array<std::uint8_t, 16> digest(std::string_view bytes);
    // The digest as 32 lower-case hex digits.
    static std::string hex(std::span<const std::uint8_t> bytes);
    static std::string hex(std::string_view bytes);
};

} // namespace core
