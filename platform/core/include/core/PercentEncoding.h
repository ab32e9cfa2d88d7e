#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace core {

// Which characters percent-encoding leaves as they are; everything else (and every non-ASCII byte) is
// written as %XX with upper-case hex digits.
enum class PercentEncodingSet {
    // Unreserved and sub-delimiter characters, ':', '@', '/' and '?': what may stand in a URL query.
    QueryAllowed,
    // Unreserved and sub-delimiter characters, ':', '@' and '/': what may stand in a URL path.
    PathAllowed,
    // Letters, digits and "-._~" only: safe inside one path component or form field.
    Unreserved,
};

std::string percentEncode(std::string_view text, PercentEncodingSet allowed);

// Replaces each %XX with its byte. Nothing when an escape is malformed (a '%' not followed by two hex
// digits).
std::optional<std::string> percentDecode(std::string_view text);

} // namespace core
