/*
 * Picks a file name for a reply. The Content-Disposition header is asked first, then the last path
 * component of the address, and "unknown" is the last resort. Each candidate passes through
 * plainName(), so the result carries no folder part.
 */
#include <net/HttpResponse.h>

#include <core/PercentEncoding.h>
#include <core/URL.h>

#include <algorithm>
#include <cctype>

namespace net {

namespace {

// The last component of `name`, or nothing when that is not a usable file name.
std::optional<std::string> plainName(std::string name) {
    // Both kinds of slash count as separators: "../a\b.png" becomes "b.png", and "dir/" becomes an
    // empty name, which is refused below.
    if (auto slash = name.find_last_of("/\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    // The cast keeps bytes of 0x80 and above, as in UTF-8 names, from comparing as negative and so
    // as control characters.
    bool control = std::any_of(name.begin(), name.end(),
                               [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    if (name.empty() || name == "." || name == ".." || control)
        return std::nullopt;
    return name;
}

std::string lowered(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front())))
        text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.remove_suffix(1);
    return text;
}

// filename*=UTF-8''encoded wins over filename="quoted" or filename=token.
std::optional<std::string> dispositionName(std::string_view field) {
    std::optional<std::string> plain, extended;
    std::size_t start = 0;
    while (start <= field.size()) {
        std::size_t end = field.find(';', start);
        // A quoted value may hold ';'.
        std::size_t quote = field.find('"', start);
        // With filename="a;b.png" the first ';' lies inside the quotes, so the end is searched
        // again from the closing quote. Without a closing quote the parameter runs to the end of
        // the field.
        if (quote != std::string_view::npos && quote < end) {
            std::size_t closing = field.find('"', quote + 1);
            end = closing == std::string_view::npos ? std::string_view::npos : field.find(';', closing);
        }
        std::string_view parameter = trimmed(
            field.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        auto equals = parameter.find('=');
        if (equals != std::string_view::npos) {
            std::string name = lowered(trimmed(parameter.substr(0, equals)));
            std::string_view value = trimmed(parameter.substr(equals + 1));
            if (name == "filename") {
                if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
                    value = value.substr(1, value.size() - 2);
                plain = std::string(value);
            } else if (name == "filename*") {
                // UTF-8''a%20b.png gives "a b.png". Another charset leaves `extended` unset, and
                // the plain name is used if there is one. Decoding comes before plainName(), so a
                // slash written as %2F is cut there too.
                auto apostrophe = value.find("''");
                if (apostrophe != std::string_view::npos && lowered(value.substr(0, apostrophe)) == "utf-8")
                    extended = core::percentDecode(value.substr(apostrophe + 2));
            }
        }
        if (end == std::string_view::npos)
            break;
        // After a trailing ';' this equals the field's size, where substr() still gives an empty
        // parameter.
        start = end + 1;
    }
    return extended ? extended : plain;
}

} // namespace

std::string HttpResponse::suggestedFileName() const {
    if (auto field = headers.value("Content-Disposition")) {
        if (auto name = dispositionName(*field)) {
            if (auto usable = plainName(*name))
                return *usable;
        }
    }
    if (auto parsed = core::URL::parse(url)) {
        if (auto usable = plainName(parsed->lastPathComponent()))
            return *usable;
    }
    return "unknown";
}

} // namespace net
