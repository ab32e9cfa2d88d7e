#pragma once

#include <string_view>

namespace ai {

// Whether `prompt` is one of the comma-separated items of `text`, each item taken without the white space
// and line breaks around it.
bool isPromptItem(std::string_view text, std::string_view prompt);

} // namespace ai
