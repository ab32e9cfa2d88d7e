#pragma once

#include <string_view>

namespace foundation {

// Orders two dotted version strings: -1 when `a` is lower than `b`, 0 when they are equal, 1 when `a`
// is higher. Components are compared as decimal integers from the left (an optional sign allowed); a
// missing, empty or non-numeric component counts as 0, so "1.2" equals "1.2.0" and "1.10" is above "1.9".
int compareVersion(std::string_view a, std::string_view b);

} // namespace foundation
