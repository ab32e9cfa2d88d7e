/*
 * Tests interstitial ads from preload to dismissal against a recording ad service whose outcomes
 * are scripted in advance. Each load takes the next scripted outcome, and a load with none
 * scripted fails, so scripts must be set before the call that triggers the load. Time and the main
 * loop move only when a test advances them, which lets the tests tell what a show reports at once
 * from what it reports later. ShowRecorder turns the three callbacks of a show into one ordered
 * list of strings to compare.
 */
#include "support/AdFixture.h"

#include <foundation/ads/InterstitialAdManager.h>
#include <foundation/ads/UnitID.h>

#include <services/FullScreenPlaceholderController.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace foundation {

namespace {

using services::AdError;
using Format = services::RecordingAds::Format;
using Outcome = services::RecordingAds::Outcome;
using Events = std::vector<std::string>;

// Fields not set here keep the values of the built-in result unit. An empty id is left out of the
// chain. With a cacheCount of 1 the manager loads an ad as soon as it is created; with 0 it loads
// only when asked to, or when a show waits for an ad.
UnitID interstitialUnit(std::string h, std::string m, std::string r, int cacheCount) {
    UnitID unit = UnitID::resultInterstitial();
    unit.id = UnitID::freshID();
    unit.h = std::move(h);
    unit.m = std::move(m);
    unit.r = std::move(r);
    unit.cacheCount = cacheCount;
    unit.test = "test-interstitial";
    return unit;
}

// Records what one show reports, in order, as "willShow true", "willEnd false", ...
struct ShowRecorder {
    Events events;

    // The callback keeps a plain pointer to this recorder, so the recorder must outlive any report
    // the show can still make.
    AdManager::Callback callback(std::string name) {
        return [this, name](bool value) { events.push_back(name + (value ? " true" : " false")); };
    }
    void show(InterstitialAdManager& manager, const std::shared_ptr<ui::ViewController>& from, bool wait) {
        manager.show(from, wait, callback("willShow"), callback("willEnd"), callback("didEnd"));
    }
};

class AdInterstitialTest : public AdFixture {};

// The cases differ in whether an ad is cached, whether the show may wait for a load, and how the
// presentation goes. A cached ad gives "willEnd false" at once in either mode, and "willShow"
// follows. Without a cached ad, a show that doesn't wait fails at once, while a waiting one stays
// silent until its load has settled, unless there is no id to load.
TEST_F(AdInterstitialTest, EachOutcomeOfAShowReportsItsOwnSequence) {
    struct Case {
        const char* name;
        UnitID unit;
        // Scripts the service before the manager is made (its preload included).
        std::function<void(services::RecordingAds&)> script;
        bool wait;
        // Releases the manager while the load is still under way; the show must still report its
        // end, even though the ad would have filled.
        bool dropManager;
        // Reported before any turn ran.
        Events atOnce;
        // Reported in all, once the presentation (if any) was dismissed.
        Events all;
    };
    const AdError refusal{AdError::Code::Internal, "refused"};
    const std::vector<Case> cases{
        {"cached ad presented",
         interstitialUnit("", "", "r-id", 1),
         [](auto& ads) { ads.script(Format::Interstitial, Outcome::filled()); },
         false,
         false,
         {"willEnd false"},
         {"willEnd false", "willShow true", "willEnd true", "didEnd true"}},
        {"cached ad presented, then fails",
         interstitialUnit("", "", "r-id", 1),
         [&](auto& ads) {
             // The fill is used up by the preload, so the ad is cached and only its presentation
             // fails. That is why "willEnd false" comes at once and "willShow false" later.
             ads.script(Format::Interstitial, Outcome::filled());
             ads.failNextPresentation(refusal);
         },
         true,
         false,
         {"willEnd false"},
         {"willEnd false", "willShow false"}},
        {"nothing cached, no wait",
         interstitialUnit("", "", "r-id", 0),
         nullptr,
         false,
         false,
         {"willEnd false", "willShow false"},
         {"willEnd false", "willShow false"}},
        {"cached ad refused, no wait",
         interstitialUnit("", "", "r-id", 1),
         [&](auto& ads) {
             // The refusal is known as soon as the cached ad is checked, so both reports arrive
             // before any turn runs.
             ads.script(Format::Interstitial, Outcome::filled());
             ads.setCanPresentRefusal(refusal);
         },
         false,
         false,
         {"willEnd false", "willShow false"},
         {"willEnd false", "willShow false"}},
        {"loaded on the spot and presented",
         interstitialUnit("", "", "r-id", 0),
         [](auto& ads) { ads.script(Format::Interstitial, Outcome::filled()); },
         true,
         false,
         {},
         {"willShow true", "willEnd true", "didEnd true"}},
        {"waiting, every id fails",
         interstitialUnit("h-id", "m-id", "r-id", 0),
         nullptr,
         true,
         false,
         {},
         {"willEnd false", "willShow false"}},
        {"waiting, no id",
         interstitialUnit("", "", "", 0),
         nullptr,
         true,
         false,
         {"willEnd false", "willShow false"},
         {"willEnd false", "willShow false"}},
        {"waiting, the loaded ad is refused",
         interstitialUnit("", "", "r-id", 0),
         [&](auto& ads) {
             // Here the ad is loaded first and refused afterwards, so nothing is reported at once.
             ads.script(Format::Interstitial, Outcome::filled());
             ads.setCanPresentRefusal(refusal);
         },
         true,
         false,
         {},
         {"willEnd false", "willShow false"}},
        {"waiting, the manager is gone",
         interstitialUnit("", "", "r-id", 0),
         [](auto& ads) { ads.script(Format::Interstitial, Outcome::filled()); },
         true,
         true,
         {},
         {"willEnd false", "willShow false"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The service is shared by all cases, so a refusal set by an earlier one would otherwise
        // still apply.
        ads->setCanPresentRefusal(std::nullopt);
        if (c.script)
            c.script(*ads);
        auto manager = InterstitialAdManager::create(c.unit);
        // Gives the preload time to finish; in the cases with a cacheCount of 1 the ad is cached
        // before the show.
        runTurns(3);
        ShowRecorder recorder;
        recorder.show(*manager, root, c.wait);
        // Compared before any turn runs. The list is cumulative, so what is expected here is also
        // the beginning of `all`.
        EXPECT_EQ(recorder.events, c.atOnce);
        if (c.dropManager)
            manager.reset();
        runTurns(3);
        // Only the cases that really presented an ad have something to dismiss; for the others the
        // list must already be complete.
        if (ads->presentedPlaceholder()) {
            EXPECT_TRUE(ads->dismissPresentedAd());
            settle();
        }
        runTurns(3);
        EXPECT_EQ(recorder.events, c.all);
        EXPECT_EQ(ads->presentedPlaceholder(), nullptr);
    }
}

TEST_F(AdInterstitialTest, ReadinessFollowsThePreloadAndTheReplacementAfterADismissal) {
    // The fill takes one second, so the manager is not ready right after creation and becomes
    // ready once the clock has moved by that second.
    ads->script(Format::Interstitial, Outcome::filled(1));
    auto manager = InterstitialAdManager::create(interstitialUnit("", "", "r-id", 1));
    EXPECT_FALSE(manager->isReady());
    advance(1);
    runTurns(1);
    ASSERT_TRUE(manager->isReady());

    // Scripted before the show, because the dismissal starts the replacement load and that load
    // takes this outcome.
    ads->script(Format::Interstitial, Outcome::filled(1));
    ShowRecorder recorder;
    recorder.show(*manager, root, false);
    // The show takes the ad out of the cache at once, before it is even on screen.
    EXPECT_FALSE(manager->isReady());
    runTurns(3);
    ASSERT_TRUE(ads->dismissPresentedAd());
    runTurns(3);
    EXPECT_EQ(recorder.events, (Events{"willEnd false", "willShow true", "willEnd true", "didEnd true"}));
    // The replacement load went out on dismissal and fills a second later.
    EXPECT_EQ(requested("loadInterstitial"), (std::vector<std::string>{"r-id", "r-id"}));
    EXPECT_FALSE(manager->isReady());
    advance(1);
    runTurns(1);
    EXPECT_TRUE(manager->isReady());
}

TEST_F(AdInterstitialTest, ALoadFallsBackByPositionAndLogsEachAttempt) {
    // One outcome per position: h-id and m-id find no ad, r-id fills. The completion runs once,
    // for the whole chain and not for each attempt.
    ads->script(Format::Interstitial, Outcome::failed(AdError::noFill()));
    ads->script(Format::Interstitial, Outcome::failed(AdError::noFill()));
    ads->script(Format::Interstitial, Outcome::filled());
    auto manager = InterstitialAdManager::create(interstitialUnit("h-id", "m-id", "r-id", 0));
    std::vector<bool> completions;
    manager->load([&](bool loaded) { completions.push_back(loaded); });
    runTurns(6);
    EXPECT_EQ(completions, std::vector<bool>{true});
    EXPECT_EQ(requested("loadInterstitial"), (std::vector<std::string>{"h-id", "m-id", "r-id"}));
    EXPECT_TRUE(manager->isReady());
    // A chain that ends in a fill asks for no configuration reload, even though two of its ids
    // failed.
    EXPECT_EQ(server.requests(), 0);

    auto lines = logLines("loadInterstitial(id:complete:)");
    // One line per attempt, in chain order: failures are errors, the success is a debug line.
    ASSERT_EQ(lines.size(), 3u);
    const std::string failed = " failed: " + AdError::noFill().localizedDescription;
    EXPECT_EQ(lines[0].level, "ERROR");
    EXPECT_EQ(lines[0].message, "isTest: false, I_RESULT InterstitialAD h-id" + failed);
    EXPECT_EQ(lines[1].level, "ERROR");
    EXPECT_EQ(lines[1].message, "isTest: false, I_RESULT InterstitialAD m-id" + failed);
    EXPECT_EQ(lines[2].level, "DEBUG");
    EXPECT_EQ(lines[2].message, "isTest: false, I_RESULT InterstitialAd r-id successfully");
}

TEST_F(AdInterstitialTest, AChainThatRunsOutReloadsTheConfigurationAndReportsFalseOnce) {
    // No outcome is scripted in these cases, so every attempt fails and the chain runs to its end.
    // Equal ids are not merged: "x" in all three positions is requested three times.
    struct Case {
        const char* name;
        UnitID unit;
        bool testMode;
        std::vector<std::string> requested;
    };
    const std::vector<Case> cases{
        {"test mode tries once", interstitialUnit("h-id", "m-id", "r-id", 0), true, {"test-interstitial"}},
        {"equal ids, one request per position", interstitialUnit("x", "x", "x", 0), false, {"x", "x", "x"}},
        {"empty m skipped", interstitialUnit("h-id", "", "r-id", 0), false, {"h-id", "r-id"}},
    };
    // The server's request count runs on through the cases, so the first waits for 1 request, the
    // second for 2 and the third for 3.
    int reloads = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Forgets the requests of the previous case, since the list is compared as a whole below.
        ads->clearCalls();
        setIsTest(c.testMode);
        auto manager = InterstitialAdManager::create(c.unit);
        std::vector<bool> completions;
        manager->load([&](bool loaded) { completions.push_back(loaded); });
        ASSERT_TRUE(waitForConfigRequests(++reloads));
        runTurns(4);
        // A single false, however many ids were tried.
        EXPECT_EQ(completions, std::vector<bool>{false});
        EXPECT_EQ(requested("loadInterstitial"), c.requested);
        EXPECT_FALSE(manager->isReady());
    }
}

// The first show takes the only cached ad, so the second finds none and, as it doesn't wait, fails
// at once. Its reports must not replace or reach the callbacks of the first, whose ad is still to
// be presented.
TEST_F(AdInterstitialTest, EachShowKeepsItsOwnCallbacksWhenTwoShareOneCachedAd) {
    ads->script(Format::Interstitial, Outcome::filled());
    auto manager = InterstitialAdManager::create(interstitialUnit("", "", "r-id", 1));
    runTurns(2);
    ASSERT_TRUE(manager->isReady());

    ShowRecorder first;
    ShowRecorder second;
    first.show(*manager, root, true);
    EXPECT_EQ(first.events, Events{"willEnd false"});
    second.show(*manager, root, false);
    EXPECT_EQ(second.events, (Events{"willEnd false", "willShow false"}));
    runTurns(3);
    ASSERT_TRUE(ads->dismissPresentedAd());
    runTurns(3);
    // The presentation and the dismissal reach the first recorder only; the second still holds
    // just its two early reports.
    EXPECT_EQ(first.events, (Events{"willEnd false", "willShow true", "willEnd true", "didEnd true"}));
    EXPECT_EQ(second.events, (Events{"willEnd false", "willShow false"}));
}

} // namespace

} // namespace foundation
