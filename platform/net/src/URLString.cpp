#include <net/URLString.h>

#include <core/PercentEncoding.h>

#include <curl/curl.h>

#include <cctype>
#include <memory>

namespace net {

namespace {

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// The characters RFC 3986 allows anywhere in a URI (reserved, unreserved and '%').
bool isURLCharacter(char c) {
    if (std::isalnum(static_cast<unsigned char>(c)))
        return true;
    switch (c) {
    case '-':
    case '.':
    case '_':
    case '~':
    case ':':
    case '/':
    case '?':
    case '#':
    case '[':
    case ']':
    case '@':
    case '!':
    case '$':
    case '&':
    case '\'':
    case '(':
    case ')':
    case '*':
    case '+':
    case ',':
    case ';':
    case '=':
    case '%':
        return true;
    default:
        return false;
    }
}

struct UrlHandleDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct CurlTextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

} // namespace

bool isValidHttpURL(std::string_view text) {
    if (text.empty())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (!isURLCharacter(c))
            return false;
        if (c == '%' && (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])))
            return false;
    }
    std::unique_ptr<CURLU, UrlHandleDeleter> handle(curl_url());
    if (!handle)
        return false;
    std::string copy(text);
    if (curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
        return false;
    char* scheme = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK)
        return false;
    std::unique_ptr<char, CurlTextDeleter> schemeText(scheme);
    std::string_view schemeView(scheme);
    if (schemeView != "http" && schemeView != "https")
        return false;
    char* host = nullptr;
    if (curl_url_get(handle.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK)
        return false;
    std::unique_ptr<char, CurlTextDeleter> hostText(host);
    return host[0] != '\0';
}

std::optional<std::string> httpURLFromString(std::string_view text) {
    if (isValidHttpURL(text))
        return std::string(text);
    std::string encoded = core::percentEncode(text, core::PercentEncodingSet::QueryAllowed);
    if (isValidHttpURL(encoded))
        return encoded;
    return std::nullopt;
}

} // namespace net
