/*
 * Tells whether a prompt is already one of a text's comma-separated items, ignoring blanks around
 * the items but not around the prompt.
 */
#include <ai/shared/PromptItems.h>

namespace ai {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

bool isPromptItem(std::string_view text, std::string_view prompt) {
    if (text.empty())
        return false;
    while (true) {
        const auto comma = text.find(',');
        // Without a further comma `comma` is npos, and substr then takes the whole rest.
        if (trimmed(text.substr(0, comma)) == prompt)
            return true;
        if (comma == std::string_view::npos)
            return false;
        text.remove_prefix(comma + 1);
    }
}

} // namespace ai
