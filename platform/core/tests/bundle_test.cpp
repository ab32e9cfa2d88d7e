/*
 * Tests core::Bundle against a small bundle written into a temporary folder before each test: an
 * Info.plist, plain resources and three .lproj folders. The language is chosen through the locale
 * environment variables, which the tests set and expect lookups to follow. One key exists only in
 * English and one image only in German, so a result shows whether a lookup stayed in the chosen
 * language.
 */
#include <testkit/TemporaryFolder.h>

#include <core/Bundle.h>
#include <core/FileManager.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>

using core::Bundle;
using core::FileManager;

namespace {

class BundleTest : public ::testing::Test {
protected:
    // Clearing the locale variables keeps the machine's own language, and a LANG left set by an
    // earlier test, from deciding which .lproj folder is picked.
    void SetUp() override {
        for (const char* variable : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"})
            unsetenv(variable);
        auto root = folder.path();
        write(root / "Info.plist", R"(<plist><dict><key>CFBundleShortVersionString</key><string>2.3.0</string>
                                      <key>CFBundleVersion</key><string>120</string></dict></plist>)");
        write(root / "LanguageConfig.plist", "<plist><dict/></plist>");
        write(root / "Shape/Basic/shape_1.svg", "<svg/>");
        write(root / "en.lproj/Localizable.strings",
              "\"hello\" = \"Hello\";\n\"only_en\" = \"English only\";");
        write(root / "de.lproj/Localizable.strings", "\"hello\" = \"Hallo\";");
        write(root / "zh-Hant.lproj/Localizable.strings", "\"hello\" = \"\xE4\xBD\xA0\xE5\xA5\xBD\";");
        write(root / "de.lproj/flag.png", "png");
    }

    // The parent folder is made first, because paths such as Shape/Basic do not exist in a fresh
    // temporary folder.
    void write(const std::filesystem::path& file, const std::string& text) {
        FileManager::createDirectory(file.parent_path());
        ASSERT_TRUE(FileManager::writeAtomically(file, text));
    }

    testkit::TemporaryFolder folder;
};

TEST_F(BundleTest, FindsResourcesByNameTypeAndSubdirectory) {
    Bundle bundle(folder.path());
    EXPECT_EQ(bundle.path("LanguageConfig", "plist"), folder / "LanguageConfig.plist");
    EXPECT_EQ(bundle.path("shape_1", "svg", "Shape/Basic"), folder / "Shape/Basic/shape_1.svg");
    EXPECT_EQ(bundle.path("en", "lproj"), folder / "en.lproj");
    EXPECT_EQ(bundle.path("missing", "png"), std::nullopt);
    EXPECT_EQ(bundle.path("flag", "png"), std::nullopt); // only in the German folder
    // The same Bundle object now finds the image, so the language is read at lookup and not fixed
    // at construction.
    setenv("LANG", "de_DE.UTF-8", 1);
    EXPECT_EQ(bundle.path("flag", "png"), folder / "de.lproj/flag.png");
}

TEST_F(BundleTest, ReadsInfoValues) {
    Bundle bundle(folder.path());
    EXPECT_EQ(bundle.version(), "2.3.0");
    EXPECT_EQ(bundle.build(), "120");
    EXPECT_EQ(bundle.infoValue("missing"), nullptr);
    // en.lproj holds no Info.plist, so there is no version to read.
    EXPECT_EQ(Bundle(folder / "en.lproj").version(), std::nullopt);
}

TEST_F(BundleTest, PicksLocalizationFromSystemLanguage) {
    Bundle bundle(folder.path());
    EXPECT_EQ(bundle.localizations(), (std::vector<std::string>{"de", "en", "zh-Hant"}));
    struct Case {
        const char* variable;
        const char* value;
        const char* expected;
    };
    // de_AT drops its region to match de, and zh_TW maps to the zh-Hant script. French and the C
    // locale have no folder and end at en. LANGUAGE is a list tried in order: fr has no folder, so
    // de wins.
    for (auto c :
         {Case{"LANG", "de_AT.UTF-8", "de"}, Case{"LANG", "zh_TW.UTF-8", "zh-Hant"},
          Case{"LANG", "fr_FR.UTF-8", "en"}, Case{"LANG", "C", "en"}, Case{"LANGUAGE", "fr:de", "de"}}) {
        SCOPED_TRACE(std::string(c.variable) + "=" + c.value);
        setenv(c.variable, c.value, 1);
        EXPECT_EQ(bundle.preferredLocalizations(), (std::vector<std::string>{c.expected}));
        // Unset again so that the next case sees its own variable alone.
        unsetenv(c.variable);
    }
}

// The listing of a long-unchanged folder is kept between lookups, yet a localisation added or removed
// later shows at once.
TEST_F(BundleTest, LocalizationsAddedOrRemovedLaterShowAtOnce) {
    // An hour-old modification time makes the folder count as long unchanged, the state in which
    // its listing is kept.
    const auto longAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    std::filesystem::last_write_time(folder.path(), longAgo);
    Bundle bundle(folder.path());
    setenv("LANG", "fr_FR.UTF-8", 1);
    EXPECT_EQ(bundle.localizedString("hello"), "Hello");
    EXPECT_EQ(bundle.localizations(), (std::vector<std::string>{"de", "en", "zh-Hant"}));

    // Creating fr.lproj updates the folder's modification time, which the kept listing must not
    // survive.
    write(folder / "fr.lproj/Localizable.strings", "\"hello\" = \"Bonjour\";");
    EXPECT_EQ(bundle.localizedString("hello"), "Bonjour");
    // This stamp is old again but a minute later than the first one, so the folder looks long
    // unchanged and yet differs from the listing taken before French was added.
    std::filesystem::last_write_time(folder.path(), longAgo + std::chrono::minutes(1));
    EXPECT_EQ(bundle.localizations(), (std::vector<std::string>{"de", "en", "fr", "zh-Hant"}));
    EXPECT_EQ(bundle.localizedString("hello"), "Bonjour");

    std::filesystem::remove_all(folder / "fr.lproj");
    EXPECT_EQ(bundle.localizedString("hello"), "Hello");
    EXPECT_EQ(bundle.localizations(), (std::vector<std::string>{"de", "en", "zh-Hant"}));
}

TEST_F(BundleTest, LocalizedStringsFallBackToValueThenKey) {
    setenv("LANG", "de_DE.UTF-8", 1);
    Bundle bundle(folder.path());
    EXPECT_EQ(bundle.localizedString("hello"), "Hallo");
    // The German table lacks this key, and the English text is not used instead: the result is the
    // key, or the given fallback value.
    EXPECT_EQ(bundle.localizedString("only_en"), "only_en");
    EXPECT_EQ(bundle.localizedString("only_en", "fallback"), "fallback");

    // An .lproj folder is a bundle of its own whose tables sit at its top.
    Bundle english(folder / "en.lproj");
    EXPECT_EQ(english.localizedString("hello", "", "Localizable"), "Hello");
    EXPECT_EQ(english.localizedString("only_en"), "English only");
    EXPECT_EQ(english.localizedString("nowhere"), "nowhere");
    EXPECT_EQ(english.localizedString("hello", "", "OtherTable"), "hello");
}

TEST_F(BundleTest, MainAndLibraryBundlesAreFoundBesideTheBinary) {
    // Checked before setMainBundleFolder replaces the default, which is the folder of the running
    // executable.
    EXPECT_EQ(Bundle::main().bundlePath(), std::filesystem::canonical("/proc/self/exe").parent_path());
    Bundle::setMainBundleFolder(folder.path());
    EXPECT_EQ(Bundle::main().version(), "2.3.0");

    // This test program's own folder stands in for a library's: give it a bundle and find it.
    auto programFolder = std::filesystem::canonical("/proc/self/exe").parent_path();
    auto bundleFolder = programFolder / "CoreTest.bundle";
    FileManager::createDirectory(bundleFolder);
    // Static storage puts the marker's address inside this program's image, which leads forLibrary
    // to the program's folder; a stack address would belong to no binary.
    static int marker = 0;
    auto found = Bundle::forLibrary(&marker, "CoreTest.bundle");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->bundlePath(), bundleFolder);
    EXPECT_FALSE(Bundle::forLibrary(&marker, "Missing.bundle"));
    // This folder lies beside the test program, outside the temporary folder, so it has to be
    // removed here.
    FileManager::removeItem(bundleFolder);
}

} // namespace
