#pragma once

#include <string>
#include <string_view>

namespace core {

// `text` (UTF-8) with each word's first letter in upper (title) case and the rest in lower case; words
// are separated by white space. Scripts without case stay as they are; text that is not valid UTF-8
// comes back unchanged.
std::string capitalized(std::string_view text);

} // namespace core
