#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace core {

// SHA-256 digests of bytes at hand.
class Sha256 {
public:
    Sha256() = delete;

    static std::array<std::uint8_t, 32> digest(std::span<const std::uint8_t> bytes);
    static std::array<std::uint8_t, 32> digest(std::string_view bytes);
};

} // namespace core
