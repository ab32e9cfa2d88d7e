/*
 * The tests load the application settings from a defaults file and an environment lookup and
 * compare each field with what was given or with the built-in value. A helper builds both sources
 * from maps, runs the load with a log file open and hands back the settings and the log text. A
 * table of cases then checks which source wins, which values are refused, and that the log names
 * refused sources without revealing any value.
 */
#include <foundation/AppSettings.h>

#include <core/Logger.h>
#include <core/UserDefaults.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace foundation {

namespace {

using Values = std::map<std::string, std::string>;

// Each call writes its own defaults file and log, loads the settings while that log is open, and
// returns them. The caller's folder must outlive the call, since both files are made inside it.
AppSettings loadFrom(const testkit::TemporaryFolder& home, const Values& file, const Values& environment,
                     std::string* logged = nullptr) {
    // The number keeps file names distinct across calls, so several cases can share one folder
    // without reading each other's values or log lines.
    static int s_count = 0;
    auto name = std::to_string(++s_count);
    core::UserDefaults defaults(home / ("defaults" + name + ".json"));
    for (const auto& [key, value] : file)
        defaults.setString(key, value);
    auto log = home / ("settings" + name + ".log");
    EXPECT_TRUE(core::Logger::setLogFile(log));
    // The lookup stands in for the process environment: a variable absent from the map comes back
    // as nullopt, so real variables on the machine cannot change a result.
    auto settings = AppSettings::load(defaults, [&](const char* variable) {
        auto found = environment.find(variable);
        return found == environment.end() ? std::nullopt : std::optional(found->second);
    });
    // The log is closed before it is read back, so that its lines are complete and later logging
    // does not land in it.
    core::Logger::closeLogFile();
    if (logged)
        *logged = home.read(log.filename().string()).value_or("");
    return settings;
}

TEST(AIServerSettingsTest, DefaultsPointAtReservedHostsAndSecretsHaveTheirLengths) {
    auto builtIn = AppSettings::builtIn();
    EXPECT_EQ(builtIn.aiServerURL, "https://ai.corvane.example/");
    EXPECT_EQ(builtIn.translationURL, "https://translate.corvane.example");
    EXPECT_EQ(builtIn.aiTokenSuffix.size(), 17u);
    EXPECT_EQ(builtIn.aiTokenKey.size(), 16u);
    EXPECT_EQ(builtIn.aiTokenIV.size(), 16u);
    testkit::TemporaryFolder home;
    // With nothing in the file or the environment, every compared field must equal the built-in
    // settings, so loading alone changes nothing.
    EXPECT_EQ(loadFrom(home, {}, {}), builtIn);
}

TEST(AIServerSettingsTest, OverridesTakenOrIgnoredWithoutShowingTheirValues) {
    // The three samples have exactly the accepted lengths of 17, 16 and 16 bytes; shorter and
    // longer variants are derived from them below.
    const std::string suffix17 = "ABCDEFGHIJKLMNOPQ";
    const std::string key16 = "0123456789abcdef";
    const std::string iv16 = "fedcba9876543210";
    struct Case {
        const char* name;
        Values file;
        Values environment;
        // Expected values of the five fields; empty: the built-in value stays.
        std::string aiServerURL, translationURL, aiTokenSuffix, aiTokenKey, aiTokenIV;
        // The keys and variables whose value is refused.
        std::vector<std::string> refused;
    };
    // The rows sit close to the rules' edges. An AI address without a trailing slash is refused,
    // while the translation address is taken without one. Of the secrets, the key has 15 bytes and
    // the file's IV 17. The suffix has 17 characters but 18 bytes, because its last letter takes
    // two in UTF-8. The IV ending in a newline has the right 16 bytes, so only its content can
    // refuse it.
    const std::vector<Case> cases{
        {"the file sets every value",
         {{"app.aiServerURL", "https://ai.test/v2/"},
          {"app.translationURL", "https://tr.test"},
          {"app.aiTokenSuffix", suffix17},
          {"app.aiTokenKey", key16},
          {"app.aiTokenIV", iv16}},
         {},
         "https://ai.test/v2/",
         "https://tr.test",
         suffix17,
         key16,
         iv16,
         {}},
        {"the variable beats the file",
         {{"app.aiServerURL", "https://file.test/"}, {"app.aiTokenKey", key16}},
         {{"CORVANE_AI_SERVER_URL", "https://env.test/"}, {"CORVANE_AI_TOKEN_KEY", iv16}},
         "https://env.test/",
         "",
         "",
         iv16,
         "",
         {}},
        {"http to a loopback address is taken",
         {},
         {{"CORVANE_AI_SERVER_URL", "http://127.0.0.1:8123/"},
          {"CORVANE_TRANSLATION_URL", "http://127.0.0.1:8124"}},
         "http://127.0.0.1:8123/",
         "http://127.0.0.1:8124",
         "",
         "",
         "",
         {}},
        {"http to another host is refused",
         {},
         {{"CORVANE_AI_SERVER_URL", "http://ai.test/"}, {"CORVANE_TRANSLATION_URL", "http://10.0.0.1"}},
         "",
         "",
         "",
         "",
         "",
         {"CORVANE_AI_SERVER_URL", "CORVANE_TRANSLATION_URL"}},
        {"malformed addresses are refused",
         {{"app.aiServerURL", "https://ai.test"}, {"app.translationURL", "https://tr.test/?q=1"}},
         {{"CORVANE_TRANSLATION_URL", "ftp://tr.test"}},
         "",
         "",
         "",
         "",
         "",
         {"app.aiServerURL", "app.translationURL", "CORVANE_TRANSLATION_URL"}},
        {"secrets of the wrong length or not ASCII are ignored",
         {{"app.aiTokenKey", "0123456789abcde"}, {"app.aiTokenIV", iv16 + "0"}},
         {{"CORVANE_AI_TOKEN_SUFFIX", "ABCDEFGHIJKLMNOP\xc3\xa9"},
          {"CORVANE_AI_TOKEN_IV", "fedcba987654321\n"}},
         "",
         "",
         "",
         "",
         "",
         {"app.aiTokenKey", "app.aiTokenIV", "CORVANE_AI_TOKEN_SUFFIX", "CORVANE_AI_TOKEN_IV"}},
    };
    testkit::TemporaryFolder home;
    auto builtIn = AppSettings::builtIn();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string logged;
        auto settings = loadFrom(home, c.file, c.environment, &logged);
        // The choice between expected and built-in value is made here once, so a row only fills in
        // the fields its overrides change.
        auto expect = [](const std::string& expected, const std::string& fallback) {
            return expected.empty() ? fallback : expected;
        };
        EXPECT_EQ(settings.aiServerURL, expect(c.aiServerURL, builtIn.aiServerURL));
        EXPECT_EQ(settings.translationURL, expect(c.translationURL, builtIn.translationURL));
        EXPECT_EQ(settings.aiTokenSuffix, expect(c.aiTokenSuffix, builtIn.aiTokenSuffix));
        EXPECT_EQ(settings.aiTokenKey, expect(c.aiTokenKey, builtIn.aiTokenKey));
        EXPECT_EQ(settings.aiTokenIV, expect(c.aiTokenIV, builtIn.aiTokenIV));
        // Refusals name their source, never the value given or taken.
        for (const auto& source : c.refused)
            EXPECT_NE(logged.find("ignored " + source + "\n"), std::string::npos) << source << ": " << logged;
        // One line per refusal and no others. In the malformed row the file and the variable for
        // the translation address are both refused, so that row needs three lines, not two.
        EXPECT_EQ(std::count(logged.begin(), logged.end(), '\n'), std::ptrdiff_t(c.refused.size())) << logged;
        // Accepted and refused values are both searched for, since either could slip into a
        // message.
        for (const auto* values : {&c.file, &c.environment}) {
            for (const auto& [source, value] : *values)
                EXPECT_EQ(logged.find(value), std::string::npos) << logged;
        }
        // Falling back must not print the built-in secrets either, so they are looked for in every
        // case, including those that override them.
        for (const auto* secret : {&builtIn.aiTokenSuffix, &builtIn.aiTokenKey, &builtIn.aiTokenIV})
            EXPECT_EQ(logged.find(*secret), std::string::npos);
    }
}

} // namespace

} // namespace foundation
