#pragma once

#include <string_view>

namespace core {

// Whether `text` is empty or holds only ASCII white space (space, tab, line feed, carriage return,
// vertical tab, form feed).
bool isBlank(std::string_view text);

} // namespace core
