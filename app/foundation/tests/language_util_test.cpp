/*
 * Checks how LanguageUtil picks the display language, looks up texts and stores the user's choice.
 * The fixture writes a small bundle into a temporary folder and simulates launches by setting
 * LANG, reopening the defaults file and resetting LanguageUtil, whose state is static and would
 * otherwise carry over from test to test. A test therefore calls makeBundle() first, then launch()
 * or freshLaunch(), and only then asks for texts. The last test leaves the fixture aside and
 * compares the app's real language resources with the English ones.
 */
#include <foundation/LanguageUtil.h>

#include <core/Bundle.h>
#include <core/Json.h>
#include <core/StringsTable.h>
#include <core/UserDefaults.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace foundation {

namespace {

namespace fs = std::filesystem;

// The home folder is temporary for the whole run of this program, not renewed for each test.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// Keys and values go in unescaped, so a "<" or "&" in either would spoil the XML. The pair en,
// English becomes <key>en</key><string>English</string>.
std::string plist(const std::vector<std::pair<std::string, std::string>>& entries) {
    std::string text = "<plist><dict>";
    for (const auto& [key, value] : entries)
        text += "<key>" + key + "</key><string>" + value + "</string>";
    return text + "</dict></plist>";
}

// Simulated launches against a bundle of our own: each launch() forgets the loaded language and reopens
// the defaults, as a new process would.
class LanguageUtilTest : public ::testing::Test {
protected:
    struct Options {
        bool withLanguageList{true};
        bool withZhTWFolder{false};
    };

    // The list and the folders differ on purpose. The list offers en, de, zh-TW and xx; folders
    // exist for en, de, zh-Hant and ja. So xx is offered without texts, ja has texts without being
    // offered, and zh-TW has to be mapped to another folder.
    void makeBundle(Options options) {
        if (options.withLanguageList)
            bundle.write(
                "app/LanguageConfig.plist",
                plist(
                    {{"en", "English"}, {"de", "Deutsch"}, {"zh-TW", "繁體中文"}, {"xx", "Missing folder"}}));
        // "only_en" is missing from every other table and "bye" from the Chinese one, which gives
        // the fallback to English something to show.
        bundle.write("app/en.lproj/Localizable.strings",
                     R"("hello" = "Hello"; "only_en" = "Only English"; "bye" = "Bye";)");
        bundle.write("app/de.lproj/Localizable.strings", R"("hello" = "Hallo"; "bye" = "Tschüss";)");
        bundle.write("app/zh-Hant.lproj/Localizable.strings", R"("hello" = "你好";)");
        // Offered by the bundle but not by the language list.
        bundle.write("app/ja.lproj/Localizable.strings", R"("hello" = "こんにちは";)");
        if (options.withZhTWFolder)
            bundle.write("app/zh-TW.lproj/Localizable.strings", R"("hello" = "from the zh-TW folder";)");
        // Beside the bundle, never to be reached through a stored code.
        bundle.write("outside.lproj/Localizable.strings", R"("hello" = "from outside";)");
        core::Bundle::setMainBundleFolder(bundle / "app");
    }

    void SetUp() override {
        // These variables take precedence over LANG. Left over from the machine's own environment,
        // they would override the locale that launch() sets.
        for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"})
            unsetenv(variable);
        setenv("LANG", "C", 1);
    }

    void TearDown() override {
        // LanguageUtil holds a plain pointer to the defaults, so it lets go of them before they
        // are destroyed.
        LanguageUtil::setUserDefaults(nullptr);
        LanguageUtil::reset();
        m_defaults.reset();
        // Points the main bundle back at the folder of the running program, because the setting is
        // global and the temporary folder goes away with the fixture.
        core::Bundle::setMainBundleFolder(fs::read_symlink("/proc/self/exe").parent_path());
    }

    // A new process with `systemLocale` as its locale and `stored` as the user's choice (when given;
    // otherwise the choice the last launch left stays).
    void launch(const char* systemLocale, std::optional<std::string> stored = std::nullopt) {
        setenv("LANG", systemLocale, 1);
        LanguageUtil::setUserDefaults(nullptr);
        // Destroys the old defaults before the new ones open the same file; the assignment below
        // alone would create the new object first.
        m_defaults.reset();
        m_defaults = std::make_unique<core::UserDefaults>(bundle / "UserDefaults.json");
        // No value leaves the stored choice as it is, while an empty string is written over it.
        // The two are different cases for the tests.
        if (stored)
            m_defaults->setString("kUserLanguage", *stored);
        LanguageUtil::setUserDefaults(m_defaults.get());
        // Comes last, so that the next lookup chooses its language from the new locale and the new
        // defaults.
        LanguageUtil::reset();
    }

    // A launch after a fresh install.
    void freshLaunch(const char* systemLocale, std::optional<std::string> stored = std::nullopt) {
        LanguageUtil::setUserDefaults(nullptr);
        m_defaults.reset();
        // Removed only after the old defaults object is gone, so the launch below opens defaults
        // without any earlier choice.
        fs::remove(bundle / "UserDefaults.json");
        launch(systemLocale, std::move(stored));
    }

    // Valid only after a launch, and only until the next one replaces the object.
    core::UserDefaults& defaults() { return *m_defaults; }

    testkit::TemporaryFolder bundle;

private:
    // The owner of the object that LanguageUtil only points to.
    std::unique_ptr<core::UserDefaults> m_defaults;
};

TEST_F(LanguageUtilTest, DisplayLanguageAtLaunch) {
    // With a zh-TW folder present, only the mapping to zh-Hant can explain the Chinese greeting;
    // looking up the code directly would give "from the zh-TW folder".
    makeBundle({.withZhTWFolder = true});
    struct Case {
        const char* name;
        const char* systemLocale;
        std::optional<std::string> stored;
        std::string hello;
    };
    // The stored code counts only if the list has it; otherwise the system language is tried
    // against the list, and English comes last. With "ja" stored on a German system, ja is not
    // offered, de is, and the greeting is "Hallo" even though a ja folder exists.
    const std::vector<Case> cases{
        {"system language on the list", "de_DE.UTF-8", std::nullopt, "Hallo"},
        // The zh-TW folder exists and is on the list, yet its strings come from zh-Hant.
        {"system zh-TW reads the zh-Hant folder", "zh_TW.UTF-8", std::nullopt, "你好"},
        {"system language with a folder but not on the list", "ja_JP.UTF-8", std::nullopt, "Hello"},
        {"system language the app lacks", "fr_FR.UTF-8", std::nullopt, "Hello"},
        {"stored choice beats the system", "de_DE.UTF-8", "en", "Hello"},
        {"stored choice", "C", "de", "Hallo"},
        {"stored zh-TW reads the zh-Hant folder", "C", "zh-TW", "你好"},
        {"empty stored choice follows the system", "de_DE.UTF-8", "", "Hallo"},
        {"stored code not on the list follows the system", "de_DE.UTF-8", "ja", "Hallo"},
        {"stored path is never a folder name", "de_DE.UTF-8", "../outside", "Hallo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts without a defaults file each time, so a case with no stored choice does not
        // inherit the one before it.
        freshLaunch(c.systemLocale, c.stored);
        EXPECT_EQ(LanguageUtil::stringWithKey("hello"), c.hello);
    }
}

TEST_F(LanguageUtilTest, LookupsFallBackToEnglishThenToTheKey) {
    makeBundle({});
    launch("C", "de");
    struct Case {
        const char* key;
        bool isForceEn;
        std::string expected;
    };
    // With German chosen, "hello" is found at once, "only_en" falls through to the English table,
    // and "nowhere" is in neither and comes back as the key itself. Forcing English skips the
    // German table, so "hello" gives "Hello".
    const std::vector<Case> cases{
        {"hello", false, "Hallo"},         {"hello", true, "Hello"},      {"only_en", false, "Only English"},
        {"only_en", true, "Only English"}, {"nowhere", false, "nowhere"}, {"nowhere", true, "nowhere"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.isForceEn ? " forced" : ""));
        EXPECT_EQ(LanguageUtil::stringWithKey(c.key, c.isForceEn), c.expected);
    }
}

TEST_F(LanguageUtilTest, AMissingFolderIsRetriedAtEveryLookup) {
    makeBundle({});
    // xx is on the list, so the choice is accepted, but no xx.lproj exists yet.
    launch("C", "xx");
    EXPECT_EQ(LanguageUtil::stringWithKey("hello"), "Hello"); // the main bundle's own localisation
    EXPECT_EQ(LanguageUtil::bundle(), std::nullopt);
    // The folder appears with no new launch and no reset, so the next lookup finds it only if the
    // earlier failure was not remembered.
    bundle.write("app/xx.lproj/Localizable.strings", R"("hello" = "xx hello";)");
    EXPECT_EQ(LanguageUtil::stringWithKey("hello"), "xx hello");
    // The new table has no "bye", so this key still comes from English.
    EXPECT_EQ(LanguageUtil::stringWithKey("bye"), "Bye");
}

TEST_F(LanguageUtilTest, ApplyingAChoice) {
    makeBundle({});
    launch("C", "de");
    EXPECT_EQ(LanguageUtil::stringWithKey("hello"), "Hallo");

    // Nothing selected: nothing happens.
    LanguageUtil::applyLanguage();
    EXPECT_EQ(LanguageUtil::stringWithKey("hello"), "Hallo");

    // A choice takes two steps: selecting a language, then applying it, which loads it and stores
    // its code.
    LanguageUtil::setSelectedLanguage("en");
    LanguageUtil::applyLanguage();
    EXPECT_EQ(LanguageUtil::stringWithKey("hello"), "Hello");
    // The same key that launch() fills, so an applied choice is what a later launch reads.
    EXPECT_EQ(defaults().stringForKey("kUserLanguage"), "en");

    // zh-TW has no folder of its own: nothing is loaded until the next lookup maps the stored code.
    LanguageUtil::setSelectedLanguage("zh-TW");
    LanguageUtil::applyLanguage();
    EXPECT_EQ(LanguageUtil::bundle(), std::nullopt);
    EXPECT_EQ(defaults().stringForKey("kUserLanguage"), "zh-TW");
    EXPECT_EQ(LanguageUtil::stringWithKey("hello"), "你好");

    // Codes the app does not offer change nothing.
    for (const char* refused : {"ja", "../outside", ""}) {
        SCOPED_TRACE(refused);
        LanguageUtil::setSelectedLanguage(refused);
        LanguageUtil::applyLanguage();
        EXPECT_EQ(defaults().stringForKey("kUserLanguage"), "zh-TW");
        EXPECT_EQ(LanguageUtil::stringWithKey("hello"), "你好");
    }

    // The choice outlives the process.
    defaults().synchronize();
    launch("C");
    EXPECT_EQ(LanguageUtil::currentLanguage(), "zh-TW");
    EXPECT_EQ(LanguageUtil::stringWithKey("hello"), "你好");
}

TEST_F(LanguageUtilTest, CurrentLanguageAndItsName) {
    makeBundle({});
    struct Case {
        const char* name;
        const char* systemLocale;
        std::optional<std::string> stored;
        std::optional<std::string> language;
        std::string languageName;
    };
    // currentLanguage() returns a stored code even if the list lacks it: "ja" stays "ja", while
    // its name falls back to "English". Without a stored choice, a system language the app does
    // not have gives "en", not its own code.
    const std::vector<Case> cases{
        {"stored choice", "C", "de", "de", "Deutsch"},
        {"stored code the list lacks", "C", "ja", "ja", "English"},
        {"system language", "de_DE.UTF-8", std::nullopt, "de", "Deutsch"},
        {"empty stored choice", "de_DE.UTF-8", "", "de", "Deutsch"},
        {"system language without a folder", "fr_FR.UTF-8", std::nullopt, "en", "English"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        freshLaunch(c.systemLocale, c.stored);
        EXPECT_EQ(LanguageUtil::currentLanguage(), c.language);
        EXPECT_EQ(LanguageUtil::currentLanguageName(), c.languageName);
    }
}

TEST_F(LanguageUtilTest, WithoutALanguageListEverybodyWithoutAChoiceSeesEnglish) {
    makeBundle({.withLanguageList = false});
    // A de folder exists and the system is German, yet without the list no language counts as
    // offered, so English is used.
    launch("de_DE.UTF-8");
    EXPECT_EQ(LanguageUtil::languageConfig(), std::nullopt);
    EXPECT_EQ(LanguageUtil::stringWithKey("hello"), "Hello");
    EXPECT_EQ(LanguageUtil::currentLanguageName(), "English");
}

TEST_F(LanguageUtilTest, LanguageAliases) {
    // The maps are compared whole, so an added alias fails the test just as a missing or changed
    // one does.
    const std::map<std::string, std::string> expected{
        {"id", "in"}, {"pt-PT", "pt"}, {"zh-Hant", "zh_TW"}, {"zh-Hans", "zh_CN"}};
    EXPECT_EQ(LanguageUtil::languageAliases(), expected);
}

// The app's own resources, as copied beside this program.
TEST(AppLanguageResourcesTest, EveryOfferedLanguageHasEveryKey) {
    // Sets the bundle itself and resets LanguageUtil, since this test has no fixture and must not
    // depend on what ran before it.
    core::Bundle::setMainBundleFolder(fs::read_symlink("/proc/self/exe").parent_path());
    LanguageUtil::reset();
    auto list = LanguageUtil::languageConfig();
    ASSERT_TRUE(list.has_value());
    ASSERT_TRUE(list->count("en"));
    EXPECT_GE(list->size(), 2u);

    const core::Bundle main = core::Bundle::main();
    auto englishPath = main.path("Localizable", "strings", "en.lproj");
    ASSERT_TRUE(englishPath.has_value());
    auto english = core::StringsTable::load(*englishPath);
    ASSERT_TRUE(english.has_value());
    // These keys are checked in English only. The loop further down holds every other table to the
    // English one, so together the two checks cover each folder.
    for (const char* key : {"went_wrong",
                            "please_try_again",
                            "retry",
                            "no_face_title",
                            "try_another_photo",
                            "change_photo",
                            "network_unavailable_topic",
                            "download_failed",
                            "hint_precise",
                            "text_before",
                            "text_after",
                            "adjust_brightness",
                            "adjust_contrast",
                            "adjust_warmth",
                            "adjust_saturation",
                            "adjust_fade",
                            "adjust_highlight",
                            "adjust_shadow",
                            "adjust_tint",
                            "adjust_hue",
                            "adjust_vignette",
                            "adjust_sharpen",
                            "adjust_grain"})
        EXPECT_TRUE(english->find(key)) << key;

    // Offered languages without a strings folder read English (the lookup's fallback); every folder
    // that exists is complete.
    int folders = 0;
    for (const auto& [code, name] : *list) {
        SCOPED_TRACE(code);
        EXPECT_TRUE(name.isString());
        auto path = main.path("Localizable", "strings", code + ".lproj");
        if (!path)
            continue;
        // Counted because languages without a folder are skipped: if no folder were found at all,
        // the loop would check no texts and still pass.
        ++folders;
        auto table = core::StringsTable::load(*path);
        ASSERT_TRUE(table.has_value());
        for (const auto& [key, text] : english->entries()) {
            EXPECT_TRUE(table->find(key)) << key;
        }
        // Every English key was found above, so an equal count also rules out extra keys that
        // English does not have.
        EXPECT_EQ(table->entries().size(), english->entries().size());
    }
    EXPECT_GE(folders, 3) << "en, de and zh-Hant";

    // The canvas aspects' titles are keys too; a ratio ("16:9") reads the same in every language.
    auto aspects = main.path("aspect", "json");
    ASSERT_TRUE(aspects.has_value());
    std::ifstream file(*aspects, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    auto entries = core::json::parse(text.str());
    ASSERT_TRUE(entries && entries->is_array());
    for (const auto& entry : *entries) {
        // Entries without a title, or with one that is not a string, are passed over and do not
        // fail the test.
        if (!entry.contains("title") || !entry["title"].is_string())
            continue;
        const std::string title = entry["title"].get<std::string>();
        // "16:9" holds only digits and a colon, so it is skipped. A single other character, such
        // as a letter, makes the title a key that English must have.
        if (title.find_first_not_of("0123456789:") != std::string::npos) {
            EXPECT_TRUE(english->find(title)) << "aspect " << title;
        }
    }
}

} // namespace

} // namespace foundation
