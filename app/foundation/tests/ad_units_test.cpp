/*
 * Checks the value side of ads: which id a unit prefers, how its h, m and r chain is stepped
 * through, what makes two units equal, and how a remote configuration rewrites a list of units.
 * The tests work on copies of the built-in units or on units made by a helper, so applying a
 * configuration must leave the built-in ones as they were. Test mode is global state that changes
 * the preferred id, and the fixture switches it off after each test.
 */
#include <foundation/AppSettings.h>
#include <foundation/ads/AdTestMode.h>
#include <foundation/ads/RemoteAdConfig.h>
#include <foundation/ads/UnitID.h>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace foundation {

namespace {

class AdUnitsTest : public ::testing::Test {
protected:
    // Runs even when an assertion has ended the test early, so test mode cannot leak into the next
    // one.
    void TearDown() override { setIsTest(false); }
};

// Each made unit gets an identity of its own, so two calls with the same ids give units that are
// not equal.
UnitID unit(std::string h, std::string m, std::string r, std::string test = "test-id") {
    UnitID made;
    made.type = ADType::interstitial;
    made.h = std::move(h);
    made.m = std::move(m);
    made.r = std::move(r);
    made.test = std::move(test);
    return made;
}

// The order matters: the configuration test expects the result interstitial at index 0 and the
// other built-in units at 1 to 3. Each call returns new copies, so a second call serves as the
// unchanged reference.
std::vector<UnitID> managerList() {
    return {UnitID::resultInterstitial(), UnitID::resultNative(), UnitID::editingBanner(),
            UnitID::pickerInterstitial()};
}

// The order is h, then m, then r, with empty ids passed over. Test mode ignores all three, so the
// test id is returned even where h is set or where the chain is empty. With no ids outside test
// mode the result is nullopt, not an empty string.
TEST_F(AdUnitsTest, ThePreferredIdIsTheFirstIdSetOrTheTestIdInTestMode) {
    struct Case {
        const char* name;
        UnitID unit;
        bool testMode;
        std::optional<std::string> preferred;
    };
    const std::vector<Case> cases{
        {"only r", unit("", "", "r-id"), false, "r-id"},
        {"m before r", unit("", "m-id", "r-id"), false, "m-id"},
        {"h first", unit("h-id", "m-id", "r-id"), false, "h-id"},
        {"all empty", unit("", "", ""), false, std::nullopt},
        {"test mode wins over h", unit("h-id", "", "r-id"), true, "test-id"},
        {"test mode with no ids", unit("", "", "", "test-id"), true, "test-id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        setIsTest(c.testMode);
        EXPECT_EQ(c.unit.preferredID(), c.preferred);
    }
}

TEST_F(AdUnitsTest, TheChainStepsByPositionAndSkipsEmptyIds) {
    using Step = UnitID::Step;
    // Three equal ids show that a step is a position: after h comes m although both hold "x".
    // Comparing the texts could not tell the steps apart.
    auto same = unit("x", "x", "x");
    EXPECT_EQ(same.firstStep(), Step::h);
    EXPECT_EQ(same.stepAfter(Step::h), Step::m);
    EXPECT_EQ(same.stepAfter(Step::m), Step::r);
    EXPECT_EQ(same.stepAfter(Step::r), std::nullopt);

    // With m empty, the step after h is r. If r is empty too, the chain ends there with nullopt.
    auto gap = unit("h-id", "", "r-id");
    EXPECT_EQ(gap.stepAfter(Step::h), Step::r);
    EXPECT_EQ(unit("h-id", "", "").stepAfter(Step::h), std::nullopt);
    EXPECT_EQ(unit("", "", "").firstStep(), std::nullopt);
    EXPECT_EQ(unit("", "m-id", "").firstStep(), Step::m);
}

// Built-in units have only r filled in, so outside test mode r is also the preferred id. The two
// interstitials have a cache count of 1, the banner and the native unit 0.
TEST_F(AdUnitsTest, BuiltInUnitsCarryTheirSettingsAndKeepTheirIdentity) {
    const auto& ids = AppSettings::current().adUnits;
    struct Case {
        const char* name;
        UnitID unit;
        ADType type;
        ADRemoteConfigType placement;
        int cacheCount;
        std::string r;
        std::string test;
    };
    const std::vector<Case> cases{
        {"editing banner", UnitID::editingBanner(), ADType::banner, ADRemoteConfigType::B_EDITING, 0,
         ids.editingBanner, ids.testBanner},
        {"result interstitial", UnitID::resultInterstitial(), ADType::interstitial,
         ADRemoteConfigType::I_RESULT, 1, ids.resultInterstitial, ids.testInterstitial},
        {"result native", UnitID::resultNative(), ADType::native, ADRemoteConfigType::C_RESULT, 0,
         ids.resultNative, ids.testInterstitial},
        {"picker interstitial", UnitID::pickerInterstitial(), ADType::interstitial,
         ADRemoteConfigType::I_PICKER, 1, ids.pickerInterstitial, ids.testInterstitial},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.unit.type, c.type);
        // Has to stop the test on failure, because the next line dereferences the key.
        ASSERT_TRUE(c.unit.remoteConfigKey);
        EXPECT_EQ(c.unit.remoteConfigKey->type, c.placement);
        EXPECT_EQ(c.unit.cacheCount, c.cacheCount);
        EXPECT_TRUE(c.unit.h.empty());
        EXPECT_TRUE(c.unit.m.empty());
        EXPECT_EQ(c.unit.r, c.r);
        EXPECT_FALSE(c.unit.r.empty());
        EXPECT_EQ(c.unit.test, c.test);
        EXPECT_EQ(c.unit.preferredID(), c.r);
    }

    // Separate calls must give equal units with equal hashes, or a map keyed by unit would miss an
    // entry stored under an earlier copy.
    auto first = UnitID::resultInterstitial();
    auto second = UnitID::resultInterstitial();
    EXPECT_EQ(first, second);
    EXPECT_EQ(std::hash<UnitID>{}(first), std::hash<UnitID>{}(second));
    std::unordered_map<UnitID, int> byUnit{{first, 7}};
    EXPECT_EQ(byUnit.count(second), 1u);

    // The same ids with an identity of its own is another unit.
    UnitID lookalike = first;
    // Only the identity is changed; all ids still match. The map must then miss, which shows that
    // neither equality nor lookup goes by the ids.
    lookalike.id = UnitID::freshID();
    EXPECT_NE(lookalike, first);
    EXPECT_EQ(byUnit.count(lookalike), 0u);
    EXPECT_NE(UnitID().id, UnitID().id);
    EXPECT_NE(UnitID::resultInterstitial(), UnitID::pickerInterstitial());
}

// The match is exact: another letter case, an empty text or a trailing space gives no placement.
// Where a placement is found, its raw value must lead back to the same text.
TEST_F(AdUnitsTest, PlacementsAreMadeFromTheirExactRawText) {
    struct Case {
        const char* raw;
        std::optional<ADRemoteConfigType> type;
    };
    const std::vector<Case> cases{
        {"B_EDITING", ADRemoteConfigType::B_EDITING},
        {"I_RESULT", ADRemoteConfigType::I_RESULT},
        {"I_PICKER", ADRemoteConfigType::I_PICKER},
        {"C_RESULT", ADRemoteConfigType::C_RESULT},
        {"b_editing", std::nullopt},
        {"", std::nullopt},
        {"B_EDITING ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.raw);
        EXPECT_EQ(adRemoteConfigTypeFromRaw(c.raw), c.type);
        if (c.type) {
            EXPECT_EQ(rawValue(*c.type), c.raw);
        }
    }
    EXPECT_EQ(ADRemoteConfigKey{ADRemoteConfigType::I_RESULT},
              ADRemoteConfigKey{ADRemoteConfigType::I_RESULT});
    EXPECT_NE(ADRemoteConfigKey{ADRemoteConfigType::I_RESULT},
              ADRemoteConfigKey{ADRemoteConfigType::I_PICKER});
}

TEST_F(AdUnitsTest, TheRemoteConfigurationReplacesEveryConfiguredChainWhole) {
    // The list is a copy, so its entries can be rewritten without touching the built-in units.
    auto units = managerList();
    units.push_back(unit("kept-h", "kept-m", "kept-r")); // not remote-configured
    // M is left out for the result placement, and the other three placements have no keys at all.
    // The unknown X_OTHER key must not make the configuration fail.
    auto config = nlohmann::json::parse(R"({"I_RESULT_ADMOB_H":"result-h","I_RESULT_ADMOB_R":"result-r",
                                            "X_OTHER_ADMOB_H":"ignored"})");
    ASSERT_TRUE(RemoteAdConfig::apply(config, units));

    EXPECT_EQ(units[0].h, "result-h");
    // A key that is absent clears its id instead of keeping the old one.
    EXPECT_EQ(units[0].m, "");
    EXPECT_EQ(units[0].r, "result-r");
    EXPECT_EQ(units[0].preferredID(), "result-h");
    // The unit still equals its built-in counterpart although its ids have changed, which is what
    // lets a cached manager be found through the built-in unit.
    EXPECT_EQ(units[0], UnitID::resultInterstitial());
    EXPECT_EQ(units[0].test, UnitID::resultInterstitial().test);
    EXPECT_EQ(units[0].cacheCount, 1);
    // These units have a placement but no keys in the configuration, so they lose even their
    // built-in r and have no preferred id.
    for (int i = 1; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(units[i].h.empty() && units[i].m.empty() && units[i].r.empty());
        EXPECT_EQ(units[i].preferredID(), std::nullopt);
    }
    EXPECT_EQ(units[4].h, "kept-h");
    EXPECT_EQ(units[4].r, "kept-r");
    // Only the list changed: the built-in units keep their ids.
    EXPECT_TRUE(UnitID::resultInterstitial().h.empty());
    EXPECT_FALSE(UnitID::editingBanner().r.empty());
}

// Application is all or nothing. In the first case I_RESULT_ADMOB_H is usable, but the number in
// B_EDITING_ADMOB_R rejects the whole object, so the h that was fine must not have been written
// either.
TEST_F(AdUnitsTest, AnUnusableConfigurationChangesNothing) {
    // The text case is a JSON string value, not a parse error, and a default-made value is JSON
    // null. Both are rejected for not being objects.
    const std::vector<std::pair<const char*, nlohmann::json>> cases{
        {"a number member", nlohmann::json::parse(R"({"I_RESULT_ADMOB_H":"h","B_EDITING_ADMOB_R":5})")},
        {"an object member", nlohmann::json::parse(R"({"I_RESULT_ADMOB_H":{"id":"h"}})")},
        {"an array", nlohmann::json::parse(R"(["I_RESULT_ADMOB_H"])")},
        {"a text", nlohmann::json("not json")},
        {"null", nlohmann::json()},
    };
    for (const auto& [name, config] : cases) {
        SCOPED_TRACE(name);
        auto units = managerList();
        EXPECT_FALSE(RemoteAdConfig::apply(config, units));
        auto original = managerList();
        // The ids are compared one by one, because equality goes by identity and would hold even
        // if the ids had been changed.
        for (std::size_t i = 0; i < units.size(); ++i) {
            EXPECT_EQ(units[i].h, original[i].h);
            EXPECT_EQ(units[i].m, original[i].m);
            EXPECT_EQ(units[i].r, original[i].r);
        }
    }
}

} // namespace

} // namespace foundation
