#pragma once

#include <functional>
#include <optional>
#include <string>

namespace core {

// The device's locale identifier ("de_DE"), from the first of LC_ALL, LC_MESSAGES and LANG that is set
// and not empty, without its encoding and modifier ("de_DE.UTF-8@euro" gives "de_DE"). "en_US_POSIX" for
// the C and POSIX locales and when none is set. Any thread.
std::string currentLocaleIdentifier();

// The same over the given environment (a variable's value, or nothing when it is unset).
using LocaleEnvironment = std::function<std::optional<std::string>(const char* name)>;
std::string currentLocaleIdentifier(const LocaleEnvironment& environment);

} // namespace core
