#pragma once

#include <string>
#include <string_view>

namespace core {

// `text` (UTF-8) with every letter in upper case, one character at a time (so "ß" stays as it is);
// scripts without case stay as they are, and text that is not valid UTF-8 comes back unchanged.
std::string upperCased(std::string_view text);

} // namespace core
