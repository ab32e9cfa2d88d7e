#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Hexadecimal digits and byte strings.
namespace core::hex {

enum class Case { Lower, Upper };

// The value of one hex digit (either case); -1 for anything else.
int digitValue(char c);
// The digit for `value` (0..15).
char digit(unsigned value, Case letters = Case::Lower);

// Two digits per byte.
std::string encode(std::span<const std::uint8_t> bytes, Case letters = Case::Lower);
// Exactly two digits per byte of `out`, in either case; false (and `out` unspecified) otherwise.
bool decode(std::string_view text, std::span<std::uint8_t> out);
// An even number of digits; nothing otherwise.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

} // namespace core::hex
