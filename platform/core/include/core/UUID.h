#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// A random (version 4) universally unique identifier.
class UUID {
public:
    // A new identifier from the system's cryptographic random source.
    UUID();
    static std::optional<UUID> parse(std::string_view text);

    // "E621E1F8-C36C-495A-93FC-0C247A3E6E5F": upper-case hex digits in groups of 8-4-4-4-12.
    std::string uuidString() const;
    const std::array<std::uint8_t, 16>& bytes() const { return m_bytes; }

    bool operator==(const UUID&) const = default;

private:
    explicit UUID(const std::array<std::uint8_t, 16>& bytes) : m_bytes(bytes) {}
    std::array<std::uint8_t, 16> m_bytes{};
};

} // namespace core
