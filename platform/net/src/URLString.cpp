/*
 * Accepts http and https URLs that have a non-empty host, as written or after percent-encoding.
 */
#include <net/URLString.h>

#include <core/PercentEncoding.h>
#include <core/URL.h>

namespace net {

bool isValidHttpURL(std::string_view text) {
    auto url = core::URL::parse(text);
    return url && (url->scheme() == "http" || url->scheme() == "https") && url->hasAuthority() &&
           !url->host().empty();
}

std::optional<std::string> httpURLFromString(std::string_view text) {
    if (isValidHttpURL(text))
        return std::string(text);
    // Encoding is tried second, so text that is already valid is returned unchanged.
    std::string encoded = core::percentEncode(text, core::PercentEncodingSet::QueryAllowed);
    if (isValidHttpURL(encoded))
        return encoded;
    return std::nullopt;
}

} // namespace net
