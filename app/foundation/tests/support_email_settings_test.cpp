/*
 * Checks which support address the settings end up with when one is given in the defaults file, in
 * the environment, or in both. Anything other than a single bare address leaves the built-in one
 * in place.
 */
#include <foundation/AppSettings.h>

#include <core/UserDefaults.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace foundation {

namespace {

TEST(SupportEmailSettingsTest, OnlyOnePlainAddressReplacesTheBuiltInOne) {
    const std::string builtIn = AppSettings::builtIn().supportEmail;
    EXPECT_EQ(builtIn, "support@corvane.example");
    struct Case {
        std::optional<std::string> file;
        std::optional<std::string> environment;
        std::string expected;
    };
    // The second case shows that the environment wins over the file. The rest fail for a list, a
    // line break with a further header, no @, two of them, nothing before it, a display name, and
    // an empty text.
    const std::vector<Case> cases{
        {"help@corvane.test", std::nullopt, "help@corvane.test"},
        {"help@corvane.test", "env@corvane.test", "env@corvane.test"},
        {std::nullopt, "two@a.test, three@b.test", builtIn},
        {"someone@a.test\r\nBcc: x@b.test", std::nullopt, builtIn},
        {"no-at-sign", std::nullopt, builtIn},
        {"a@b@c.test", std::nullopt, builtIn},
        {"@corvane.test", std::nullopt, builtIn},
        {"Name <n@a.test>", std::nullopt, builtIn},
        {"", std::nullopt, builtIn},
    };
    testkit::TemporaryFolder home;
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.value_or("-") + " / " + c.environment.value_or("-"));
        // A new file for each case keeps an address stored by an earlier one from being loaded
        // again.
        core::UserDefaults defaults(home / ("defaults" + std::to_string(++index) + ".json"));
        if (c.file)
            defaults.setString("app.supportEmail", *c.file);
        // The lookup is passed in, so the process's real environment plays no part.
        auto settings = AppSettings::load(defaults, [&](const char* name) {
            return std::string(name) == "CORVANE_SUPPORT_EMAIL" ? c.environment : std::nullopt;
        });
        EXPECT_EQ(settings.supportEmail, c.expected);
    }
}

} // namespace

} // namespace foundation
