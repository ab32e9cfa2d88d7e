/*
 * Converts colours to and from hex text and supplies the app's palette. Parsing goes through
 * cleaned, which trims and normalises the text, then readGroups, which splits it into equal groups
 * and has parseGroup read each one; a failure at any stage ends as the clear colour. Palette
 * colours with an asset name go through namedOr, which prefers the asset and builds a fallback
 * only when there is none. The remaining palette colours are fixed values.
 */
#include <foundation/ColorUtilities.h>

#include <foundation/ColorAssets.h>

#include <gfx/SystemColor.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>

namespace foundation {

namespace ColorUtilities {

namespace {

// Decodes the UTF-8 code point starting at `at`; nothing for a malformed sequence.
std::optional<std::pair<char32_t, std::size_t>> decodeAt(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The lead byte's high bits give the sequence length; a continuation byte or an invalid lead
    // gives 0 and is refused below.
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    // Also refuses a sequence cut off by the end of the text, which keeps the loop below within
    // bounds.
    if (length == 0 || at + length > text.size())
        return std::nullopt;
    // The shift strips the length bits from the lead: for two bytes 0x7F >> 2 is 0x1F, for three
    // it is 0x0F, for four 0x07.
    char32_t cp = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[at + i]);
        if ((byte & 0xC0) != 0x80)
            return std::nullopt;
        // Each continuation byte adds six bits, so C2 A0 becomes (0x02 << 6) | 0x20 = 0xA0, a
        // no-break space.
        cp = (cp << 6) | (byte & 0x3F);
    }
    return std::pair{cp, length};
}

// Unicode white space and line breaks.
bool isWhiteSpace(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty()) {
        auto first = decodeAt(text, 0);
        // Malformed bytes stop the trimming and stay in the text; cleaned then rejects them as
        // non-ASCII.
        if (!first || !isWhiteSpace(first->first))
            break;
        text.remove_prefix(first->second);
    }
    while (!text.empty()) {
        // Step back over continuation bytes to the start of the last code point.
        std::size_t start = text.size() - 1;
        // A code point has at most four bytes, so the walk back stops there even in a long run of
        // continuation bytes.
        while (start > 0 && text.size() - start < 4 &&
               (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        auto last = decodeAt(text, start);
        // The decoded code point must end exactly at the end of the text. With a stray
        // continuation byte after a complete character it would not, and remove_suffix would cut
        // at the wrong place.
        if (!last || start + last->second != text.size() || !isWhiteSpace(last->first))
            break;
        text.remove_suffix(last->second);
    }
    return text;
}

// The digits left after the shared clean-up; nothing when a character other than ASCII remains,
// since such a character never reads as a hex digit or sign and the string is then unreadable.
std::optional<std::string> cleaned(std::string_view hex) {
    // Trimming comes before the ASCII check, so that Unicode spaces around the digits don't make
    // the text unreadable.
    std::string text(trimmed(hex));
    for (char& c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return std::nullopt;
        // Upper case lets the prefix test below and parseGroup deal with one form only.
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    if (text.starts_with('#'))
        text.erase(0, 1);
    // Runs after the '#' is gone, so "#0xFF8000" is accepted too. Once the text starts with the
    // prefix, every "0X" in it is dropped, not just the first: "0XFF0X8000" becomes "FF8000".
    if (text.starts_with("0X")) {
        std::string rest;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (text.compare(i, 2, "0X") == 0)
                ++i;
            else
                rest += text[i];
        }
        text = std::move(rest);
    }
    return text;
}

// One group read as a base-16 integer with an optional leading sign.
std::optional<int> parseGroup(std::string_view group) {
    int sign = 1;
    // The sign takes up one of the group's characters, so "+F" reads as 15 and "-1" as -1.
    if (!group.empty() && (group.front() == '+' || group.front() == '-')) {
        sign = group.front() == '-' ? -1 : 1;
        group.remove_prefix(1);
    }
    // Reached by an empty group or a lone sign, neither of which holds a number.
    if (group.empty())
        return std::nullopt;
    int value = 0;
    for (char c : group) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // Callers pass groups of one or two characters, so the value stays at or below 255 and
        // can't overflow.
        value = value * 16 + digit;
    }
    return sign * value;
}

// Components from groups of `width` characters; alpha is 255 when there is no fourth group.
std::optional<gfx::Color> readGroups(std::string_view digits, std::size_t width, double alphaWhenAbsent) {
    // Callers check the length first, which keeps count at 3 or 4 and within the array. "FF8000"
    // with width 2 gives 255, 128 and 0.
    const std::size_t count = digits.size() / width;
    int values[4]{0, 0, 0, 0};
    for (std::size_t i = 0; i < count; ++i) {
        auto value = parseGroup(digits.substr(i * width, width));
        if (!value)
            return std::nullopt;
        values[i] = *value;
    }
    // The passed alpha is already a fraction from 0 to 1, unlike the fourth group, which is scaled
    // from a byte.
    const double alpha = count == 4 ? values[3] / 255.0 : alphaWhenAbsent;
    return gfx::Color::rgb(values[0] / 255.0, values[1] / 255.0, values[2] / 255.0, alpha);
}

// × 255, rounded half away from zero in single precision, saturated to a byte.
long componentByte(double component) {
    const float scaled = static_cast<float>(component) * 255.0f;
    // Written as a negation so that NaN gives 0 as well as negative values. For ordinary input,
    // 0.5 becomes 127.5 and rounds to 128.
    if (!(scaled > 0))
        return 0;
    return std::min(std::lround(scaled), 255L);
}

// The fallback is a function so that its colour, which may itself need an asset lookup, is built
// only when the named asset is missing.
gfx::Color namedOr(const char* name, const std::function<gfx::Color()>& fallback) {
    if (auto color = ColorAssets::named(name))
        return *color;
    return fallback();
}

gfx::Color rgb(double red, double green, double blue) {
    return gfx::Color::rgb(red, green, blue);
}

gfx::Color grey(double value) {
    return gfx::Color::rgb(value, value, value);
}

} // namespace

gfx::Color fromHex(std::optional<std::string_view> hex) {
    if (!hex)
        return gfx::Color::clear();
    auto digits = cleaned(*hex);
    if (!digits)
        return gfx::Color::clear();
    std::optional<gfx::Color> color;
    // The length after the clean-up picks the layout: one character per component for 3 or 4, two
    // for 6 or 8. Other lengths leave the colour empty, and it becomes clear.
    switch (digits->size()) {
    case 3:
    case 4:
        color = readGroups(*digits, 1, 1);
        break;
    case 6:
    case 8:
        color = readGroups(*digits, 2, 1);
        break;
    default:
        break;
    }
    return color.value_or(gfx::Color::clear());
}

gfx::Color fromHexWithAlpha(std::string_view hex, double alpha) {
    auto digits = cleaned(hex);
    // Lengths with their own alpha digits are refused, since the alpha comes from the caller here.
    // The division below then gives a width of 1 or 2.
    if (!digits || (digits->size() != 3 && digits->size() != 6))
        return gfx::Color::clear();
    return readGroups(*digits, digits->size() / 3, alpha).value_or(gfx::Color::clear());
}

std::string toHexString(const gfx::Color& color, bool includeAlpha, gfx::UserInterfaceStyle style) {
    // A dynamic colour has no single set of components, so it is resolved for the given style
    // before its kind is checked.
    const gfx::Color resolved = color.resolved(style);
    if (resolved.kind() != gfx::Color::Kind::Rgb)
        return {};
    const auto c = resolved.components();
    // The longest result, '#' and eight digits, needs ten bytes with the terminator; componentByte
    // keeps each part to two digits.
    char text[16];
    if (includeAlpha)
        std::snprintf(text, sizeof text, "#%02lX%02lX%02lX%02lX", componentByte(c.red),
                      componentByte(c.green), componentByte(c.blue), componentByte(c.alpha));
    else
        std::snprintf(text, sizeof text, "#%02lX%02lX%02lX", componentByte(c.red), componentByte(c.green),
                      componentByte(c.blue));
    return text;
}

gfx::Color dynamic(const gfx::Color& dark, const gfx::Color& light) {
    // The order flips here: this function takes dark first, the gfx one takes light first.
    // Swapping arguments at a call site inverts the themes without a compile error.
    return gfx::Color::dynamic(light, dark);
}

gfx::Color mainColor() {
    return namedOr("MainColor", [] { return rgb(0.99, 0.26, 0.42); });
}

gfx::Color black1() {
    return namedOr("Black1", [] { return grey(0.2); });
}

gfx::Color text1() {
    // The light side comes from black1, so a "Black1" asset changes this fallback too.
    return namedOr("Text1", [] { return dynamic(grey(0.98), black1()); });
}

gfx::Color text2() {
    return namedOr("Text2", gfx::SystemColor::secondaryLabel);
}

gfx::Color text3() {
    return namedOr("Text3", gfx::SystemColor::secondaryLabel);
}

gfx::Color background1() {
    return namedOr("Background1", [] { return dynamic(black1(), gfx::Color::white()); });
}

gfx::Color background2() {
    return namedOr("Background2", gfx::SystemColor::systemGroupedBackground);
}

gfx::Color background3() {
    return namedOr("Background3", gfx::SystemColor::systemBackground);
}

gfx::Color background4() {
    return namedOr("Background4", gfx::SystemColor::systemBackground);
}

gfx::Color background5() {
    return namedOr("Background5", gfx::SystemColor::systemBackground);
}

gfx::Color line1() {
    return namedOr("Line1", gfx::SystemColor::separator);
}

gfx::Color line2() {
    return namedOr("Line2", gfx::SystemColor::separator);
}

gfx::Color gray98() {
    return grey(0.98);
}
gfx::Color gray95() {
    return grey(0.95);
}
gfx::Color coolGray95() {
    return rgb(0.95, 0.95, 0.96);
}
gfx::Color gray92() {
    return grey(0.92);
}
gfx::Color gray81() {
    return grey(0.81);
}
gfx::Color gray79() {
    return grey(0.79);
}
gfx::Color gray75() {
    return grey(0.75);
}
gfx::Color gray73() {
    return grey(0.73);
}
gfx::Color gray60() {
    return grey(0.6);
}
gfx::Color gray38() {
    return grey(0.38);
}
gfx::Color gray28() {
    return grey(0.28);
}
gfx::Color gray16() {
    return grey(0.16);
}
gfx::Color gray10() {
    return grey(0.1);
}
gfx::Color gray07() {
    return grey(0.07);
}
gfx::Color darkSlate() {
    return rgb(0.16, 0.18, 0.28);
}
gfx::Color palePink() {
    return rgb(1.0, 0.95, 0.98);
}
gfx::Color brightRed() {
    return rgb(1.0, 0.04, 0.07);
}

} // namespace ColorUtilities

} // namespace foundation
