#pragma once

#include <cstddef>
#include <string_view>

namespace ui {

// User-perceived characters of UTF-8 text, the steps a text input's caret takes: a base code point with
// the combining marks, variation selectors, skin-tone modifiers and zero-width-joined code points after
// it, and flag pairs. Offsets are bytes; malformed bytes count as one character each. Any thread.

std::size_t characterCount(std::string_view text);
// The boundary after (before) the character at (before) `offset`; the end (0) at the ends.
std::size_t nextCharacterBoundary(std::string_view text, std::size_t offset);
std::size_t previousCharacterBoundary(std::string_view text, std::size_t offset);

} // namespace ui
