/*
 * Converts text to and from percent-encoding byte by byte, so a multi-byte UTF-8 character becomes
 * several escapes. Encoding keeps the bytes that the caller's set allows; decoding accepts escapes
 * whichever set produced them.
 */
#include <core/PercentEncoding.h>

#include <core/Hex.h>

#include <string_view>

namespace core {

namespace {

bool isUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

bool isSubDelimiter(unsigned char c) {
    return std::string_view("!$&'()*+,;=").find(static_cast<char>(c)) != std::string_view::npos;
}

// '%' is in none of the sets, so encoding text twice escapes it twice: "%20" becomes "%2520".
bool isAllowed(unsigned char c, PercentEncodingSet allowed) {
    if (isUnreserved(c))
        return true;
    switch (allowed) {
    case PercentEncodingSet::Unreserved:
        return false;
    case PercentEncodingSet::PathAllowed:
        return isSubDelimiter(c) || c == ':' || c == '@' || c == '/';
    case PercentEncodingSet::QueryAllowed:
        return isSubDelimiter(c) || c == ':' || c == '@' || c == '/' || c == '?';
    }
    return false;
}

} // namespace

std::string percentEncode(std::string_view text, PercentEncodingSet allowed) {
    std::string encoded;
    encoded.reserve(text.size());
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (isAllowed(c, allowed)) {
            encoded += ch;
        } else {
            encoded += '%';
            // High four bits first: '?' is 0x3F and becomes "%3F" where the set does not allow it.
            encoded += hex::digit(c >> 4, hex::Case::Upper);
            encoded += hex::digit(c, hex::Case::Upper);
        }
    }
    return encoded;
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A '+' is copied as it is, not turned into a space.
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // An escape needs two more characters. In "a%4" the '%' is at 1 and 1 + 2 reaches the size
        // 3, so decoding fails instead of reading past the end.
        if (i + 2 >= text.size())
            return std::nullopt;
        int high = hex::digitValue(text[i + 1]);
        int low = hex::digitValue(text[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

} // namespace core
