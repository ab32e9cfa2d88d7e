#pragma once

#include <string>
#include <string_view>

namespace materials {

// The address of a path from a downloaded list: a full address (beginning with "http://" or "https://",
// compared case-sensitively) as it is, else resourceHostURL(path).
std::string resourceURL(std::string_view path);

// The resource host (foundation::resourceHost(), read at every call) followed directly by `path`: no
// separator added, no percent-encoding, no test for a full address.
std::string resourceHostURL(std::string_view path);

} // namespace materials
