/*
 * Upper-cases UTF-8 text one code point at a time through GLib, so "ß", which would need two
 * letters, stays; invalid UTF-8 is returned unchanged.
 */
#include <core/UpperCased.h>

#include <glib.h>

namespace core {

std::string upperCased(std::string_view text) {
    if (!g_utf8_validate(text.data(), gssize(text.size()), nullptr))
        return std::string(text);
    std::string result;
    result.reserve(text.size());
    const char* end = text.data() + text.size();
    for (const char* p = text.data(); p < end; p = g_utf8_next_char(p)) {
        char bytes[6];
        result.append(bytes, size_t(g_unichar_to_utf8(g_unichar_toupper(g_utf8_get_char(p)), bytes)));
    }
    return result;
}

} // namespace core
