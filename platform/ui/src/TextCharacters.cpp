/*
 * Counts and steps over the characters of UTF-8 text through the utf8 helpers: counts are in
 * characters, while offsets and boundaries are in bytes.
 */
#include <ui/TextCharacters.h>

#include "Utf8.h"

namespace ui {

std::size_t characterCount(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); i = utf8::nextCharacter(text, i))
        ++count;
    return count;
}

std::size_t nextCharacterBoundary(std::string_view text, std::size_t offset) {
    return utf8::nextCharacter(text, offset);
}

std::size_t previousCharacterBoundary(std::string_view text, std::size_t offset) {
    return utf8::previousCharacter(text, offset);
}

} // namespace ui
