/*
 * Title-cases the first character of each whitespace-separated word in UTF-8 text and lower-cases
 * the rest, using GLib's Unicode tables.
 */
#include <core/Capitalized.h>

#include <glib.h>

namespace core {

std::string capitalized(std::string_view text) {
    // Stepping by character relies on valid UTF-8, so invalid input is returned unchanged.
    if (!g_utf8_validate(text.data(), gssize(text.size()), nullptr))
        return std::string(text);
    std::string result;
    result.reserve(text.size());
    bool wordStart = true;
    const char* end = text.data() + text.size();
    for (const char* p = text.data(); p < end; p = g_utf8_next_char(p)) {
        gunichar c = g_utf8_get_char(p);
        gunichar changed = c;
        if (g_unichar_isspace(c)) {
            wordStart = true;
        } else {
            // Punctuation does not start a word: "rock'N'roll-ON" becomes "Rock'n'roll-on".
            changed = wordStart ? g_unichar_totitle(c) : g_unichar_tolower(c);
            wordStart = false;
        }
        char bytes[6];
        result.append(bytes, size_t(g_unichar_to_utf8(changed, bytes)));
    }
    return result;
}

} // namespace core
