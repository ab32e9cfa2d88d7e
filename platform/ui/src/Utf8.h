#pragma once

#include <cstddef>
#include <string_view>

namespace ui::utf8 {

// Steps over UTF-8 text by byte offsets; malformed bytes count as one
// character each so that stepping always makes progress.

inline bool isContinuation(char c) {
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The offset of the code point after the one at `i` (size() at the end).
inline std::size_t next(std::string_view text, std::size_t i) {
    if (i >= text.size())
        return text.size();
    ++i;
    while (i < text.size() && isContinuation(text[i]))
        ++i;
    return i;
}

// The offset of the code point before `i` (0 at the start).
inline std::size_t previous(std::string_view text, std::size_t i) {
    if (i == 0)
        return 0;
    i = i > text.size() ? text.size() : i;
    --i;
    while (i > 0 && isContinuation(text[i]))
        --i;
    return i;
}

// The code point at `i` (U+FFFD for malformed bytes).
char32_t decode(std::string_view text, std::size_t i);

// Offsets snapped back to the start of the code point they fall in.
inline std::size_t snap(std::string_view text, std::size_t i) {
    if (i >= text.size())
        return text.size();
    while (i > 0 && isContinuation(text[i]))
        --i;
    return i;
}

std::size_t codePointCount(std::string_view text);

// Character (user-perceived) boundaries, close enough for editing: a base
// code point together with the combining marks, variation selectors, skin
// tone modifiers and zero-width-joined code points that follow it, and
// regional-indicator pairs (flags).
std::size_t nextCharacter(std::string_view text, std::size_t i);
std::size_t previousCharacter(std::string_view text, std::size_t i);

} // namespace ui::utf8
