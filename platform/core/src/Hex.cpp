/*
 * Converts bytes to hexadecimal text and back, two digits per byte with the high half first.
 * Decoding takes both letter cases and rejects the whole text at the first bad digit.
 */
#include <core/Hex.h>

namespace core::hex {

int digitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

char digit(unsigned value, Case letters) {
    static constexpr char kLower[] = "0123456789abcdef";
    static constexpr char kUpper[] = "0123456789ABCDEF";
    // The mask lets encode pass a whole byte for its low half: 0xAF gives f here, and 0xAF >> 4
    // gives a.
    return (letters == Case::Lower ? kLower : kUpper)[value & 0xF];
}

std::string encode(std::span<const std::uint8_t> bytes, Case letters) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (auto byte : bytes) {
        text += digit(byte >> 4, letters);
        text += digit(byte, letters);
    }
    return text;
}

// On a bad digit the bytes before it have already been written to `out`.
bool decode(std::string_view text, std::span<std::uint8_t> out) {
    if (text.size() != out.size() * 2)
        return false;
    for (std::size_t i = 0; i < out.size(); ++i) {
        int high = digitValue(text[2 * i]);
        int low = digitValue(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        out[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return true;
}

// Empty text gives an empty vector, not nullopt.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text) {
    if (text.size() % 2 != 0)
        return std::nullopt;
    std::vector<std::uint8_t> bytes(text.size() / 2);
    if (!decode(text, bytes))
        return std::nullopt;
    return bytes;
}

} // namespace core::hex
