#pragma once

#include <string>
#include <string_view>

namespace core {

// The name a log line gives a function, "loadData()", from what the compiler says of it: the whole
// signature ("void panels::BorderSettingView::loadData(const std::filesystem::path&)", GCC) or the bare
// name ("loadData", clang). Return type, scopes, parameters, qualifiers and template arguments go; a
// lambda is named by the function it was written in.
std::string shortFunctionName(std::string_view signature);

} // namespace core
