/*
 * Exercises GADManager against a recording ad service, a recording consent service and a scripted
 * configuration server. Most of the preload checks start the manager, wait for the configuration
 * request and for two cached interstitial managers, and then read back which ids were requested.
 * The remaining tests use the manager without starting it, to cover lookups before the preload,
 * units that get no manager, and the consent form. Results arrive on later turns, so the tests run
 * turns or settle before they check a callback or a log line.
 */
#include "support/AdFixture.h"

#include <foundation/ads/GADManager.h>
#include <foundation/ads/UnitID.h>

#include <services/FullScreenPlaceholderController.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace foundation {

namespace {

using services::ConsentError;
using services::ConsentStatus;
using services::RecordingConsent;
using Format = services::RecordingAds::Format;
using Outcome = services::RecordingAds::Outcome;

class AdManagerTest : public AdFixture {
protected:
    void SetUp() override {
        AdFixture::SetUp();
        // Loads stay unanswered, so no failure reloads the configuration meanwhile.
        ads->setDefaultOutcome(Format::Interstitial, Outcome::filled(1000));
    }
};

TEST_F(AdManagerTest, AFailedFetchStillGivesEachInterstitialUnitAManagerThatLoadsItsBuiltInId) {
    // The body would be a usable configuration. Only the status 500 makes the fetch a failure, so
    // an h that stays empty shows the body was not applied.
    server.serve(500, R"({"ios_ad_config":"{\"I_RESULT_ADMOB_H\":\"never-applied\"}"})");
    // A pending update stays open until releaseUpdate, which lets the test see that preloading
    // does not wait for consent.
    consent->setUpdateOutcome(RecordingConsent::UpdateOutcome::Pending);
    GADManager::start(false);
    ASSERT_TRUE(waitForConfigRequests(1));
    ASSERT_TRUE(runUntil([] { return GADManager::shared().cacheMap().size() == 2; }));

    auto& manager = GADManager::shared();
    EXPECT_EQ(manager.cacheMap().size(), 2u);
    EXPECT_EQ(ads->operations().front(), "start");
    // In list order, each with its built-in id, while the consent update is still pending.
    EXPECT_EQ(requested("loadInterstitial"),
              (std::vector<std::string>{UnitID::resultInterstitial().r, UnitID::pickerInterstitial().r}));
    // Just the update was asked for up to here; no form was loaded or presented.
    EXPECT_EQ(consent->calls(), std::vector<std::string>{"update"});
    EXPECT_TRUE(manager.unitIDs()[0].h.empty());

    // The update's error is logged once; nothing else happens.
    ASSERT_TRUE(consent->releaseUpdate(ConsentError{ConsentError::Code::Network, "The network is down."}));
    runTurns(2);
    auto lines = logLines("loadGDPR()");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "ERROR");
    EXPECT_EQ(lines[0].message, "Error: The network is down.");
    // Still the two loads from the preload: the end of the consent update starts no others.
    EXPECT_EQ(requested("loadInterstitial").size(), 2u);
}

TEST_F(AdManagerTest, AConfiguredIdIsWhatTheNewManagerRequests) {
    // The value of ios_ad_config is itself JSON held in a string, hence the escaped quotes inside
    // the raw literal.
    server.serve(
        200,
        R"({"ios_ad_config":"{\"I_RESULT_ADMOB_H\":\"configured-h\",\"I_RESULT_ADMOB_R\":\"configured-r\"}"})");
    GADManager::start(false);
    ASSERT_TRUE(waitForConfigRequests(1));
    ASSERT_TRUE(runUntil([] { return GADManager::shared().cacheMap().size() == 2; }));
    runTurns(2);

    auto& manager = GADManager::shared();
    EXPECT_EQ(manager.unitIDs()[0].h, "configured-h");
    EXPECT_EQ(manager.unitIDs()[0].r, "configured-r");
    // The picker's placement is missing from the configuration: its unit has no id and loads nothing.
    EXPECT_EQ(requested("loadInterstitial"), std::vector<std::string>{"configured-h"});
    // A unit left without ids still gets its cached manager, so the count is two although one load
    // was made.
    EXPECT_EQ(manager.cacheMap().size(), 2u);
    auto lines = logLines("loadRemoteConfig(complete:)");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].level, "DEBUG");
    EXPECT_NE(lines[0].message.find("\"I_RESULT_ADMOB_H\":\"configured-h\""), std::string::npos);

    // The built-in units keep their ids; the cached manager keeps the configured one.
    EXPECT_TRUE(UnitID::resultInterstitial().h.empty());
    // Clearing the record leaves only the load below. The unit passed in carries its built-in r
    // and an empty h, yet "configured-h" is requested, because units match by identity and the
    // lookup finds the manager made from the configured copy.
    ads->clearCalls();
    manager.load(UnitID::resultInterstitial(), nullptr);
    EXPECT_EQ(requested("loadInterstitial"), std::vector<std::string>{"configured-h"});
}

TEST_F(AdManagerTest, UnitsWithoutAManagerAnswerFalseAndLookupsBeforeThePreloadAreThrowAway) {
    auto& manager = GADManager::shared();
    // Before the preload: a fresh manager per lookup, which starts its own load.
    auto first = manager.manager(UnitID::pickerInterstitial());
    auto second = manager.manager(UnitID::pickerInterstitial());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_FALSE(manager.isReady(UnitID::pickerInterstitial()));
    // Neither lookup stored its manager, which is why the two pointers differ.
    EXPECT_TRUE(manager.cacheMap().empty());

    EXPECT_FALSE(manager.isReady(UnitID::editingBanner()));
    EXPECT_EQ(manager.manager(UnitID::resultNative()), nullptr);
    std::vector<std::string> calls;
    // Without a manager, show answers willShow with false and calls neither of the other two
    // callbacks.
    manager.show(
        UnitID::resultNative(), root, true,
        [&](bool value) { calls.push_back(value ? "willShow true" : "willShow false"); },
        [&](bool) { calls.push_back("willEnd"); }, [&](bool) { calls.push_back("didEnd"); });
    // An empty optional does not equal false, so the check below fails if the callback is never
    // called.
    std::optional<bool> loaded;
    manager.load(UnitID::editingBanner(), [&](bool value) { loaded = value; });
    runTurns(3);
    EXPECT_EQ(calls, std::vector<std::string>{"willShow false"});
    EXPECT_EQ(loaded, false);
}

// Each case sets the consent state, asks for the form and follows it to its completion. The
// completion must run once whether the form is skipped, dismissed or fails.
TEST_F(AdManagerTest, TheConsentFormRunsOnlyWhenRequiredAndAlwaysCompletes) {
    struct Case {
        const char* name;
        ConsentStatus status;
        bool formAvailable;
        std::optional<ConsentError> formError;
        bool canRequestAds;
        bool presented;
    };
    const std::vector<Case> cases{
        {"not required", ConsentStatus::NotRequired, false, std::nullopt, true, false},
        {"required", ConsentStatus::Required, true, std::nullopt, false, true},
        {"failing", ConsentStatus::Required, true, ConsentError{ConsentError::Code::Internal, "No form."},
         true, false},
    };
    // The log is not cleared between cases, so this counts the error lines expected so far.
    std::size_t errorLines = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        consent->setConsentStatus(c.status);
        consent->setFormAvailable(c.formAvailable);
        consent->setCanRequestAds(c.canRequestAds);
        // Armed for the failing case alone, so the other cases never meet a form error.
        if (c.formError)
            consent->failNextForm(*c.formError);
        std::vector<bool> completions;
        GADManager::shared().showPrivacySettings(root, [&](bool canRequestAds) {
            completions.push_back(canRequestAds);
            // The error line follows the completion.
            EXPECT_EQ(logLines("showPrivacySettings(from:complete:)").size(), errorLines);
        });
        settle();
        EXPECT_EQ(consent->presentedForm() != nullptr, c.presented);
        if (c.presented) {
            EXPECT_TRUE(completions.empty());
            // The answer changes from false to true while the form is up. A completion of true
            // therefore shows that the value is read after the dismissal, not when the form was
            // requested.
            consent->setCanRequestAds(true);
            ASSERT_TRUE(consent->dismissForm());
            settle();
            EXPECT_EQ(completions, std::vector<bool>{true});
        } else {
            EXPECT_EQ(completions, std::vector<bool>{c.canRequestAds});
        }
        auto lines = logLines("showPrivacySettings(from:complete:)");
        if (c.formError) {
            // The count is raised only here, after the completion has compared the log with the
            // old value: in the failing case the callback sees 0 lines and this check sees 1.
            ASSERT_EQ(lines.size(), ++errorLines);
            EXPECT_EQ(lines.back().level, "ERROR");
            EXPECT_EQ(lines.back().message, c.formError->localizedDescription);
        } else {
            EXPECT_EQ(lines.size(), errorLines);
        }
    }
    GADManager::resetConsent();
    EXPECT_EQ(consent->calls().back(), "reset");
}

} // namespace

} // namespace foundation
