/*
 * Writes settings through one UserDefaults object and reads them back, often through a second
 * object on the same file, to show what really reached the disk. The getters return optionals, so
 * an absent key or a value of another type is nullopt and not a zero. The remaining tests cover
 * registered fallbacks, a damaged file, a failed save and a process that dies in the middle of
 * one. Scopes matter here: an object is destroyed before its file is reopened, unless
 * synchronize() was called first.
 */
#include <testkit/TemporaryFolder.h>

#include <core/FileManager.h>
#include <core/Logger.h>
#include <core/UserDefaults.h>

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

using core::PropertyValue;
using core::UserDefaults;

namespace {

class UserDefaultsTest : public ::testing::Test {
protected:
    testkit::TemporaryFolder folder;
    // Built from `folder`, so it must stay declared after it: members are initialised in
    // declaration order.
    std::filesystem::path file{folder / "UserDefaults.json"};
};

TEST_F(UserDefaultsTest, TypedValuesSurviveReload) {
    // Mixes an integer and a fraction inside a nested array, so the reload must keep both kinds of
    // number at depth.
    PropertyValue::Dictionary nested{{"country", "DE"}, {"limits", PropertyValue::Array{1, 2.5}}};
    {
        UserDefaults defaults(file);
        defaults.setBool("kHasShowGuide", true);
        defaults.setBool("falseFlag", false);
        defaults.setInteger("KAPPOpenCount2024-01-01", 3);
        defaults.setInteger("zero", 0);
        defaults.setDouble("ratio", 0.75);
        defaults.setString("kUserLanguage", "zh-Hans");
        defaults.setStringArray("recent", {"a", "b"});
        defaults.setDictionary("kResultRemoteConfig", nested);
    }
    // The first object is gone by now, so these answers can come only from the file.
    UserDefaults reloaded(file);
    EXPECT_EQ(reloaded.boolForKey("kHasShowGuide"), true);
    EXPECT_EQ(reloaded.boolForKey("falseFlag"), false);
    EXPECT_EQ(reloaded.integerForKey("KAPPOpenCount2024-01-01"), 3);
    EXPECT_EQ(reloaded.integerForKey("zero"), 0);
    EXPECT_EQ(reloaded.doubleForKey("ratio"), 0.75);
    EXPECT_EQ(reloaded.stringForKey("kUserLanguage"), "zh-Hans");
    EXPECT_EQ(reloaded.stringArrayForKey("recent"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(reloaded.dictionaryForKey("kResultRemoteConfig"), nested);
}

TEST_F(UserDefaultsTest, AbsentIsDistinctFromFalseAndZero) {
    UserDefaults defaults(file);
    EXPECT_EQ(defaults.boolForKey("missing"), std::nullopt);
    EXPECT_EQ(defaults.integerForKey("missing"), std::nullopt);
    defaults.setBool("flag", false);
    defaults.setInteger("count", 0);
    EXPECT_EQ(defaults.boolForKey("flag"), false);
    EXPECT_EQ(defaults.integerForKey("count"), 0);
    // Removing the key brings back "absent", which differs from the false stored before.
    defaults.removeObject("flag");
    EXPECT_EQ(defaults.boolForKey("flag"), std::nullopt);
}

TEST_F(UserDefaultsTest, GettersCheckTypes) {
    UserDefaults defaults(file);
    defaults.setInteger("number", 2);
    defaults.setString("text", "12");
    defaults.setObject("mixed", PropertyValue::Array{"a", 1});
    struct Case {
        const char* key;
        bool hasBool, hasInteger, hasString, hasStringArray, hasDictionary;
    };
    // A number also answers as a bool, but the text "12" is not converted to one. An array with a
    // single non-string element is no string array at all; the strings in it are not picked out.
    for (auto c :
         {Case{"number", true, true, false, false, false}, Case{"text", false, false, true, false, false},
          Case{"mixed", false, false, false, false, false}}) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(defaults.boolForKey(c.key).has_value(), c.hasBool);
        EXPECT_EQ(defaults.integerForKey(c.key).has_value(), c.hasInteger);
        EXPECT_EQ(defaults.stringForKey(c.key).has_value(), c.hasString);
        EXPECT_EQ(defaults.stringArrayForKey(c.key).has_value(), c.hasStringArray);
        EXPECT_EQ(defaults.dictionaryForKey(c.key).has_value(), c.hasDictionary);
    }
    EXPECT_EQ(defaults.boolForKey("number"), true);
    EXPECT_EQ(defaults.doubleForKey("number"), 2.0);
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerOnlyForUnsetKeysAndAreNotSaved) {
    {
        UserDefaults defaults(file);
        // Registered values are a layer below the stored ones: 1920 shows, 1080 covers it once
        // set, and removing that key uncovers 1920 again.
        defaults.registerDefaults({{"kDefaultResolutionKey", 1920}, {"kAppearanceKey", 0}});
        EXPECT_EQ(defaults.integerForKey("kDefaultResolutionKey"), 1920);
        defaults.setInteger("kDefaultResolutionKey", 1080);
        EXPECT_EQ(defaults.integerForKey("kDefaultResolutionKey"), 1080);
        defaults.removeObject("kDefaultResolutionKey");
        EXPECT_EQ(defaults.integerForKey("kDefaultResolutionKey"), 1920);
        defaults.setInteger("kAppearanceKey", 2);
    }
    // Nothing is registered on this object. The nullopt below therefore shows that 1920 was never
    // written to the file, while the explicit 2 was.
    UserDefaults reloaded(file);
    EXPECT_EQ(reloaded.integerForKey("kDefaultResolutionKey"), std::nullopt);
    EXPECT_EQ(reloaded.integerForKey("kAppearanceKey"), 2);
}

TEST_F(UserDefaultsTest, MalformedFileStartsEmptyAndIsReplacedOnNextSave) {
    ASSERT_TRUE(core::FileManager::writeAtomically(file, "{ not json"));
    // Loading the malformed file may log, so standard error is off just for the constructor.
    core::Logger::setStandardErrorEnabled(false);
    UserDefaults defaults(file);
    core::Logger::setStandardErrorEnabled(true);
    EXPECT_EQ(defaults.object("anything"), std::nullopt);
    defaults.setString("k", "v");
    // `defaults` is still alive when the next line opens the same file, so the save has to be
    // finished explicitly.
    ASSERT_TRUE(defaults.synchronize());
    EXPECT_EQ(UserDefaults(file).stringForKey("k"), "v");
}

TEST_F(UserDefaultsTest, SaveFailureIsReported) {
    core::Logger::setStandardErrorEnabled(false);
    // The parent folder does not exist, so the file cannot be created. The setter returns no
    // verdict; the failure shows in synchronize().
    UserDefaults defaults(folder / "missing-folder" / "UserDefaults.json");
    defaults.setBool("k", true);
    EXPECT_FALSE(defaults.synchronize());
    core::Logger::setStandardErrorEnabled(true);
}

TEST_F(UserDefaultsTest, CrashBetweenWriteAndRenameLeavesOldFile) {
    {
        UserDefaults defaults(file);
        defaults.setString("kUserLanguage", "en");
    }
    // Forked after the block above has closed its object, so "en" is on disk and no save is under
    // way. A fork copies only the calling thread.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child dies right after its temporary file is complete, before the rename.
        core::FileManager::setBeforeReplaceHookForTesting([](const auto&) { _exit(0); });
        UserDefaults defaults(file);
        defaults.setString("kUserLanguage", "fr");
        defaults.synchronize();
        // A different code from the hook's 0, so the parent can tell a run that got past the
        // rename from one that stopped before it. _exit also skips destructors, which keeps the
        // child from deleting the folder it shares with the parent.
        _exit(1); // not reached when the hook ran
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Rules out death by a signal, where the exit status would mean nothing.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(UserDefaults(file).stringForKey("kUserLanguage"), "en");
    // The abandoned temporary file is there, but it is not the defaults file.
    auto names = core::FileManager::contentsOfDirectory(folder.path());
    ASSERT_TRUE(names);
    // The defaults file and the leftover temporary one.
    EXPECT_EQ(names->size(), 2u);
}

} // namespace
