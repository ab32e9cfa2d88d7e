/*
 * Holds the conversions of a tint, kept as a hex colour text plus an intensity: to four floats, to
 * the raw bytes of those floats, and to and from JSON. data() builds on components(), which cleans
 * the text and reads it pair by pair. The JSON functions carry the text as it was written, so
 * cleaning happens at each read and the stored text is left alone.
 */
#include <panels/ColorTint.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace panels {

namespace {

std::string normalisedHex(std::string text) {
    auto isBlank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!text.empty() && isBlank(static_cast<unsigned char>(text.back())))
        text.pop_back();
    auto first = std::find_if_not(text.begin(), text.end(), [&](char c) { return isBlank(c); });
    text.erase(text.begin(), first);
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    if (!text.empty() && text.front() == '#')
        text.erase(0, 1);
    // The text is upper case by now, so "0x" matches too. Once it starts with the prefix, every
    // "0X" in it is dropped, not just the first: "#0xff8000" becomes "0XFF8000", then "FF8000".
    if (text.starts_with("0X")) {
        std::string kept;
        for (std::size_t i = 0; i < text.size();) {
            if (text.compare(i, 2, "0X") == 0) {
                i += 2;
            } else {
                kept += text[i++];
            }
        }
        text = std::move(kept);
    }
    return text;
}

// A pair that is not hexadecimal reads as full strength.
float component(std::string_view pair) {
    int value = 0;
    for (char c : pair) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return 1.0f;
        // Each digit shifts the earlier ones up by a factor of 16: "80" gives 8 * 16 + 0 = 128,
        // which returns about 0.502.
        value = value * 16 + digit;
    }
    return static_cast<float>(value) / 255.0f;
}

} // namespace

std::array<float, 4> ColorTint::components() const {
    const auto hex = normalisedHex(color);
    // Any other length, a three-digit short form or one with alpha included, reads as black but
    // keeps the intensity.
    if (hex.size() != 6)
        return {0, 0, 0, intensity};
    const std::string_view view(hex);
    return {component(view.substr(0, 2)), component(view.substr(2, 2)), component(view.substr(4, 2)),
            intensity};
}

std::array<unsigned char, 16> ColorTint::data() const {
    const auto values = components();
    std::array<unsigned char, 16> bytes{};
    // The 16 bytes are the four floats in order red, green, blue, intensity, in the machine's own
    // byte order.
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

core::json::Json ColorTint::toJson() const {
    return core::json::Json{{"intensity", intensity}, {"color", color}};
}

ColorTint ColorTint::fromJson(const core::json::Json& json) {
    return {core::json::field<float>(json, "intensity"), core::json::field<std::string>(json, "color")};
}

} // namespace panels
