#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace net {

// True when `text` is an absolute http or https address that parses as it is: a host, only characters
// allowed in a URL (no spaces, controls or non-ASCII bytes), and well-formed %XX escapes.
bool isValidHttpURL(std::string_view text);

// The address the loaders make of a string: `text` itself when it is a valid http(s) address, else
// `text` percent-encoded with the query-allowed set when that is valid, else nothing.
std::optional<std::string> httpURLFromString(std::string_view text);

} // namespace net
