#pragma once

#include <map>
#include <string>

namespace materials {

// Per language code, a material's display texts; the entry "title" is its name.
using TitleMap = std::map<std::string, std::map<std::string, std::string>>;

} // namespace materials
