/*
 * Decodes UTF-8 and finds the byte offsets where user-perceived characters begin and end. Offsets
 * are first snapped to the start of a code point. The forward step applies the joining rules, and
 * the backward step repeats it from a point further left, so both agree on the boundaries.
 */
#include "Utf8.h"

namespace ui::utf8 {

namespace {

bool extends(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) ||   // combining diacritical marks
           (c >= 0x1AB0 && c <= 0x1AFF) ||   // combining marks, extended
           (c >= 0x20D0 && c <= 0x20FF) ||   // combining marks for symbols
           (c >= 0xFE00 && c <= 0xFE0F) ||   // variation selectors
           (c >= 0xFE20 && c <= 0xFE2F) ||   // combining half marks
           (c >= 0x1F3FB && c <= 0x1F3FF) || // skin tone modifiers
           (c >= 0xE0100 && c <= 0xE01EF) || // variation selectors, supplement
           (c >= 0xE0020 && c <= 0xE007F) || // tag characters (subdivision flags)
           c == 0x200D;
}

bool isRegionalIndicator(char32_t c) {
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

constexpr char32_t zeroWidthJoiner = 0x200D;

} // namespace

char32_t decode(std::string_view text, std::size_t i) {
    if (i >= text.size())
        return 0;
    auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    unsigned char lead = byte(i);
    // The top bits of the lead byte give the length; 0 marks a stray continuation byte or a lead
    // of 0xF8 and above.
    int length = lead < 0x80           ? 1
                 : (lead >> 5) == 0x6  ? 2
                 : (lead >> 4) == 0xE  ? 3
                 : (lead >> 3) == 0x1E ? 4
                                       : 0;
    if (length == 0 || i + length > text.size())
        return 0xFFFD;
    if (length == 1)
        return lead;
    // For length 3 the mask is 0x0F. Bytes E2 82 AC give 0x2, then 0x82, then 0x20AC.
    char32_t c = lead & (0x7F >> length);
    for (int k = 1; k < length; ++k) {
        if (!isContinuation(text[i + k]))
            return 0xFFFD;
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    return c;
}

std::size_t codePointCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i = next(text, i))
        ++count;
    return count;
}

std::size_t nextCharacter(std::string_view text, std::size_t i) {
    i = snap(text, i);
    if (i >= text.size())
        return text.size();
    char32_t base = decode(text, i);
    std::size_t end = next(text, i);
    // Indicators join in twos, so four in a row make two flags.
    if (isRegionalIndicator(base) && end < text.size() && isRegionalIndicator(decode(text, end)))
        return next(text, end);
    while (end < text.size()) {
        char32_t c = decode(text, end);
        // Tested before extends(), which accepts the joiner too but would not take in the code
        // point after it.
        if (c == zeroWidthJoiner) {
            end = next(text, end);
            if (end < text.size())
                end = next(text, end); // the joined code point
        } else if (extends(c)) {
            end = next(text, end);
        } else {
            break;
        }
    }
    return end;
}

std::size_t previousCharacter(std::string_view text, std::size_t i) {
    i = snap(text, i);
    if (i == 0)
        return 0;
    // Walk forward from a safe start: the beginning of the line (a newline
    // never joins anything) before `i`.
    std::size_t start = text.rfind('\n', i - 1);
    // With "ab\ncd", offset 5 starts at 3, after the newline; offset 3 starts at the newline
    // itself, so there is a character to step over.
    start = start == std::string_view::npos ? 0 : (start + 1 == i ? start : start + 1);
    std::size_t boundary = start;
    while (true) {
        std::size_t after = nextCharacter(text, boundary);
        // An offset inside a character also ends here and yields that character's start.
        if (after >= i)
            return boundary;
        boundary = after;
    }
}

} // namespace ui::utf8
