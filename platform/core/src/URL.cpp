/*
 * Splits URL text into its parts, hands out decoded path pieces and builds new URLs. parse() first
 * checks characters and escapes over the whole text, then cuts off fragment, query, scheme and
 * authority in that order, leaving the path. The path is stored encoded and decoded only when
 * asked for. fileURL() and appendingPathComponent() set parts and then call rebuild(), which must
 * follow such a change to keep the full text in step.
 */
#include <core/URL.h>

#include <core/PercentEncoding.h>

#include <algorithm>
#include <cctype>

namespace core {

namespace {

bool isHex(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// Characters that never appear unencoded in a URL, wherever they are.
bool isForbidden(char c) {
    // The unsigned value puts the bytes of non-ASCII characters at 0x80 and above, so the range
    // test rejects them too.
    auto u = static_cast<unsigned char>(c);
    return u <= 0x20 || u >= 0x7f || std::string_view("<>\"\\^`{|}").find(c) != std::string_view::npos;
}

// Each "%" needs two hex digits after it: "%2F" passes, while "%2" at the end and "%zz" fail.
bool hasValidEscapes(std::string_view text) {
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '%' && (i + 2 >= text.size() || !isHex(text[i + 1]) || !isHex(text[i + 2])))
            return false;
    return true;
}

bool isSchemeText(std::string_view text) {
    if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0])))
        return false;
    return std::all_of(text.begin(), text.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
    });
}

// Brackets pass isForbidden() because a host may be wrapped in them, so parse() uses this to
// reject them in the other parts.
bool containsBracket(std::string_view text) {
    return text.find_first_of("[]") != std::string_view::npos;
}

} // namespace

std::optional<URL> URL::parse(std::string_view text) {
    if (text.empty() || std::any_of(text.begin(), text.end(), isForbidden) || !hasValidEscapes(text))
        return std::nullopt;

    URL url;
    // Keeps the text as given, including the case of a scheme that m_scheme stores in lower case.
    url.m_text = std::string(text);
    std::string_view rest = text;

    // The fragment goes first because it may itself contain "?", ":" or "/": in "a?b#c?d" the
    // fragment is "c?d" and the query "b".
    if (auto hash = rest.find('#'); hash != std::string_view::npos) {
        auto fragment = rest.substr(hash + 1);
        if (fragment.find('#') != std::string_view::npos || containsBracket(fragment))
            return std::nullopt;
        url.m_fragment = std::string(fragment);
        rest = rest.substr(0, hash);
    }
    if (auto question = rest.find('?'); question != std::string_view::npos) {
        auto query = rest.substr(question + 1);
        if (containsBracket(query))
            return std::nullopt;
        url.m_query = std::string(query);
        rest = rest.substr(0, question);
    }
    // A colon ends a scheme only when it comes before the first slash, so "a/b:c" is a plain path.
    // Without a slash, find() gives npos, the largest value, and "mailto:x" still has its scheme
    // recognised.
    if (auto colon = rest.find(':'); colon != std::string_view::npos && colon < rest.find('/')) {
        auto scheme = rest.substr(0, colon);
        if (!isSchemeText(scheme))
            return std::nullopt;
        url.m_scheme = std::string(scheme);
        std::transform(url.m_scheme.begin(), url.m_scheme.end(), url.m_scheme.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        rest = rest.substr(colon + 1);
    }
    if (rest.starts_with("//")) {
        url.m_hasAuthority = true;
        rest = rest.substr(2);
        auto slash = rest.find('/');
        auto authority = rest.substr(0, slash);
        rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash);
        // Splits at the last "@", so "a@b@host" has the user "a@b". A password stays part of the
        // user text.
        if (auto at = authority.rfind('@'); at != std::string_view::npos) {
            url.m_user = std::string(authority.substr(0, at));
            if (containsBracket(url.m_user))
                return std::nullopt;
            authority = authority.substr(at + 1);
        }
        std::string_view portText;
        if (authority.starts_with('[')) {
            auto close = authority.find(']');
            if (close == std::string_view::npos)
                return std::nullopt;
            // For "[::1]:80" close is 4, so the host is the three characters "::1" and the port
            // text "80". The brackets are remembered only as a flag, which rebuild() uses to put
            // them back.
            url.m_host = std::string(authority.substr(1, close - 1));
            url.m_bracketedHost = true;
            auto after = authority.substr(close + 1);
            if (!after.empty()) {
                if (after[0] != ':')
                    return std::nullopt;
                portText = after.substr(1);
            }
        } else {
            auto colon = authority.find(':');
            url.m_host = std::string(authority.substr(0, colon));
            if (colon != std::string_view::npos)
                portText = authority.substr(colon + 1);
            if (containsBracket(url.m_host))
                return std::nullopt;
        }
        // An empty port, as in "host:", counts as none. The limit of five digits keeps stoi() from
        // overflowing, and the range check then turns away values such as 65536.
        if (!portText.empty()) {
            if (portText.size() > 5 || !std::all_of(portText.begin(), portText.end(), ::isdigit))
                return std::nullopt;
            int port = std::stoi(std::string(portText));
            if (port > 65535)
                return std::nullopt;
            url.m_port = port;
        }
    }
    if (containsBracket(rest))
        return std::nullopt;
    url.m_path = std::string(rest);
    if ((url.m_scheme == "http" || url.m_scheme == "https") && url.m_host.empty())
        return std::nullopt;
    return url;
}

URL URL::fileURL(const std::filesystem::path& path) {
    URL url;
    url.m_scheme = "file";
    url.m_hasAuthority = true;
    // A relative path is resolved against the current directory, and "." and ".." are removed from
    // the text alone, without following symbolic links.
    url.m_path = percentEncode(std::filesystem::absolute(path).lexically_normal().string(),
                               PercentEncodingSet::PathAllowed);
    url.rebuild();
    return url;
}

void URL::rebuild() {
    std::string text;
    if (!m_scheme.empty())
        text += m_scheme + ":";
    if (m_hasAuthority) {
        text += "//";
        if (!m_user.empty())
            text += m_user + "@";
        text += m_bracketedHost ? "[" + m_host + "]" : m_host;
        if (m_port)
            text += ":" + std::to_string(*m_port);
    }
    text += m_path;
    // An empty query differs from an absent one: "a?" rebuilds with its "?". The same goes for the
    // fragment.
    if (m_query)
        text += "?" + *m_query;
    if (m_fragment)
        text += "#" + *m_fragment;
    m_text = std::move(text);
}

std::string URL::path() const {
    return percentDecode(m_path).value_or(m_path);
}

std::string URL::lastPathComponent() const {
    // Split the encoded path, then decode: an encoded "/" belongs to its component.
    std::string_view encoded = m_path;
    // Trailing slashes do not count: "/a/b/" gives "b", and "/" gives an empty string.
    while (!encoded.empty() && encoded.back() == '/')
        encoded.remove_suffix(1);
    auto slash = encoded.rfind('/');
    auto last = slash == std::string_view::npos ? encoded : encoded.substr(slash + 1);
    return percentDecode(last).value_or(std::string(last));
}

std::string URL::pathExtension() const {
    std::string last = lastPathComponent();
    auto dot = last.rfind('.');
    // A leading dot belongs to the name, so ".profile" has no extension, while "a.tar.gz" gives
    // "gz".
    if (dot == std::string::npos || dot == 0)
        return "";
    return last.substr(dot + 1);
}

URL URL::appendingPathComponent(std::string_view component) const {
    URL url = *this;
    // Adds a slash only where one is missing, so "/a" and "/a/" both become "/a/b". Query and
    // fragment are carried over from the copy.
    if (url.m_path.empty() || url.m_path.back() != '/')
        url.m_path += '/';
    url.m_path += percentEncode(component, PercentEncodingSet::Unreserved);
    url.rebuild();
    return url;
}

} // namespace core
