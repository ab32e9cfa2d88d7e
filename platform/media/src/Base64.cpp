/*
 * Turns bytes into text three at a time, and back through a lookup table derived from the same
 * alphabet, so the two directions cannot disagree.
 */
#include "Base64.h"

#include <array>

namespace media::base64 {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Characters outside the alphabet stay at -1, which makes decode refuse the text; 0 could not mark
// them, being the value of 'A'.
constexpr std::array<int, 256> makeReverse() {
    std::array<int, 256> table{};
    for (auto& entry : table)
        entry = -1;
    for (size_t i = 0; i < alphabet.size(); ++i)
        table[static_cast<unsigned char>(alphabet[i])] = int(i);
    return table;
}

constexpr auto reverse = makeReverse();

} // namespace

std::string encode(std::span<const std::uint8_t> bytes) {
    std::string text;
    text.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        std::uint32_t group = std::uint32_t(bytes[i]) << 16 | std::uint32_t(bytes[i + 1]) << 8 | bytes[i + 2];
        text += alphabet[group >> 18 & 63];
        text += alphabet[group >> 12 & 63];
        text += alphabet[group >> 6 & 63];
        text += alphabet[group & 63];
    }
    size_t rest = bytes.size() - i;
    if (rest > 0) {
        // One or two bytes are left, and the missing ones count as zero bits: the single byte 'M'
        // (77) gives the values 19 and 16, so "TQ==".
        std::uint32_t group =
            std::uint32_t(bytes[i]) << 16 | (rest == 2 ? std::uint32_t(bytes[i + 1]) << 8 : 0);
        text += alphabet[group >> 18 & 63];
        text += alphabet[group >> 12 & 63];
        text += rest == 2 ? alphabet[group >> 6 & 63] : '=';
        text += '=';
    }
    return text;
}

std::optional<std::vector<std::uint8_t>> decode(std::string_view text) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        if (c == ' ' || c == '\n' || c == '\r' || c == '\t')
            continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        // char may be signed: the cast keeps bytes above 127 from indexing before the table.
        int value = reverse[static_cast<unsigned char>(c)];
        if (value < 0 || padding)
            return std::nullopt;
        group = group << 6 | std::uint32_t(value);
        bits += 6;
        // At most 6 bits wait when a character adds its 6, so it completes one byte at most. "QQ"
        // brings 12 bits: 'A' goes out and 4 zero bits stay behind.
        if (bits >= 8) {
            bits -= 8;
            bytes.push_back(std::uint8_t(group >> bits & 0xFF));
        }
    }
    return bytes;
}

} // namespace media::base64
