/*
 * Counts how often a feature is used or clicked, as integers stored under the feature's key plus
 * `_usageCount` or `_clickCount`. Two tests pass in defaults kept in a temporary folder of their
 * own, so they can check exact values. The last one leaves the argument out and reads the shared
 * standard defaults.
 */
#include <foundation/FeatureCounters.h>

#include <testkit/TemporaryFolder.h>

#include <core/UserDefaults.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// The standard defaults live in the program's home for the whole run.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

class FeatureCounters : public ::testing::Test {
protected:
    testkit::TemporaryFolder folder;
    // Must stay below `folder`: members are initialised in declaration order and this path is
    // built from it.
    core::UserDefaults defaults{folder / "defaults.json"};
};

TEST_F(FeatureCounters, EachCounterStartsAtOneAndCountsOnItsOwnKey) {
    struct Case {
        const char* what;
        int usage;
        int clicks;
    };
    const Case cases[] = {{"use once", 1, 0}, {"click once", 0, 1}, {"both, independently", 3, 2}};
    for (const auto& c : cases) {
        std::string key = std::string("Feature-") + c.what;
        for (int i = 0; i < c.usage; ++i)
            foundation::increaseUsageCount(key, defaults);
        for (int i = 0; i < c.clicks; ++i)
            foundation::increaseClickCount(key, defaults);
        // A counter that was never raised must have no entry, rather than a stored 0.
        auto expected = [](int n) { return n ? std::optional<std::int64_t>(n) : std::nullopt; };
        EXPECT_EQ(defaults.integerForKey(key + "_usageCount"), expected(c.usage)) << c.what;
        EXPECT_EQ(defaults.integerForKey(key + "_clickCount"), expected(c.clicks)) << c.what;
    }
}

TEST_F(FeatureCounters, AStoredCountGoesOnFromItsValue) {
    defaults.setInteger("RemoveObjects_usageCount", 41);
    foundation::increaseUsageCount("RemoveObjects", defaults);
    EXPECT_EQ(defaults.integerForKey("RemoveObjects_usageCount"), 42);
    EXPECT_EQ(defaults.integerForKey("RemoveObjects_clickCount"), std::nullopt);
}

TEST_F(FeatureCounters, TheShortFormsWriteTheStandardDefaults) {
    auto& standard = core::UserDefaults::standard();
    // Other code may already have counted here, so clicks are checked as a difference.
    auto before = standard.integerForKey("kAIExpandRouter_clickCount").value_or(0);
    foundation::increaseClickCount("kAIExpandRouter");
    foundation::increaseUsageCount("kAIExpandRouter");
    EXPECT_EQ(standard.integerForKey("kAIExpandRouter_clickCount"), before + 1);
    EXPECT_GE(standard.integerForKey("kAIExpandRouter_usageCount").value_or(0), 1);
}

} // namespace
