/*
 * Derives a locale identifier from the first non-empty locale variable, in the order of
 * kVariables. The lookup is passed in, so the same rules work on any source of values.
 */
#include <core/LocaleIdentifier.h>

#include <cstdlib>
#include <string_view>

namespace core {

namespace {

constexpr const char* kVariables[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
constexpr std::string_view kPosixIdentifier = "en_US_POSIX";

} // namespace

std::string currentLocaleIdentifier() {
    return currentLocaleIdentifier([](const char* name) -> std::optional<std::string> {
        // getenv is safe to call from any thread as long as nobody changes the environment meanwhile.
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    });
}

// de_DE.UTF-8@euro becomes de_DE. C.UTF-8 is cut to C and so yields en_US_POSIX, as does having no
// variable set.
std::string currentLocaleIdentifier(const LocaleEnvironment& environment) {
    std::string value;
    for (const char* name : kVariables) {
        auto found = environment(name);
        if (found && !found->empty()) {
            value = *found;
            break;
        }
    }
    // language[_territory][.codeset][@modifier]
    value = value.substr(0, value.find_first_of(".@"));
    if (value.empty() || value == "C" || value == "POSIX")
        return std::string(kPosixIdentifier);
    return value;
}

} // namespace core
