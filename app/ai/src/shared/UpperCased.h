#pragma once

#include <string>

namespace ai {

// Upper case for the Latin letters (one- and two-byte UTF-8); other scripts have no case to change. For
// the AI pages' button titles.
std::string upperCased(std::string text);

} // namespace ai
