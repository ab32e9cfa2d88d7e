/*
 * Checks how a locale name is worked out from LC_ALL, LC_MESSAGES and LANG, in that order of
 * precedence. The process environment stays out of it: a map stands in for it through a lookup
 * callback, so cases cannot disturb each other.
 */
#include <core/LocaleIdentifier.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using Variables = std::map<std::string, std::string>;

// A missing name yields nullopt but a name mapped to "" yields an empty string, so the callee sees
// the two apart.
std::string identifierFor(const Variables& variables) {
    return core::currentLocaleIdentifier([&](const char* name) -> std::optional<std::string> {
        auto found = variables.find(name);
        return found == variables.end() ? std::nullopt : std::optional<std::string>(found->second);
    });
}

TEST(LocaleIdentifierTest, ReadsTheFirstSetVariableWithoutEncodingOrModifier) {
    struct Case {
        Variables variables;
        const char* expected;
    };
    // "C" in LC_ALL still wins over a German LANG instead of falling through to it. ".UTF-8" has
    // nothing before the dot, so it ends like an unset variable.
    const Case cases[] = {
        {{{"LANG", "de_DE.UTF-8@euro"}}, "de_DE"},
        {{{"LANG", "fr_CA.ISO-8859-1"}}, "fr_CA"},
        {{{"LANG", "sr_RS@latin"}}, "sr_RS"},
        {{{"LANG", "ja"}}, "ja"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "zh_TW.UTF-8"}}, "zh_TW"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_MESSAGES", "zh_TW.UTF-8"}, {"LC_ALL", "pt_BR.UTF-8"}}, "pt_BR"},
        // Empty variables count as unset.
        {{{"LANG", "it_IT.UTF-8"}, {"LC_ALL", ""}, {"LC_MESSAGES", ""}}, "it_IT"},
        {{}, "en_US_POSIX"},
        {{{"LANG", "C"}}, "en_US_POSIX"},
        {{{"LANG", "C.UTF-8"}}, "en_US_POSIX"},
        {{{"LANG", "POSIX"}}, "en_US_POSIX"},
        {{{"LANG", "de_DE.UTF-8"}, {"LC_ALL", "C"}}, "en_US_POSIX"},
        {{{"LANG", ".UTF-8"}}, "en_US_POSIX"},
    };
    for (const auto& c : cases) {
        std::string trace;
        for (const auto& [name, value] : c.variables)
            trace += name + "=" + value + " ";
        SCOPED_TRACE(trace);
        EXPECT_EQ(identifierFor(c.variables), c.expected);
    }
}

} // namespace
