#include "support/AdFixture.h"

#include <foundation/ads/ADBannerView.h>
#include <foundation/ads/ADBannerViewDelegate.h>
#include <foundation/ads/BannerBackOff.h>
#include <foundation/ads/BottomAdBanner.h>
#include <foundation/ads/GADManager.h>
#include <foundation/ads/UnitID.h>

#include <services/BannerContainerView.h>
#include <services/BannerView.h>

#include <ui/Constraint.h>
#include <ui/Label.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace foundation {

namespace {

using services::AdError;
using Outcome = services::RecordingAds::Outcome;
using Format = services::RecordingAds::Format;

class AdBannerTest : public AdFixture {
protected:
    std::shared_ptr<services::BannerContainerView> addContainer() {
        auto container = ui::make<services::BannerContainerView>(gfx::Rect{0, 700, 390, 50});
        root->view()->addSubview(container);
        return container;
    }

    std::size_t bannerRequests() const { return requested("requestBanner").size(); }

    // Moves the clock to just before `delay` (no request), then to it (one more request, same id).
    void expectRetryAfter(double delay) {
        auto before = requested("requestBanner");
        ASSERT_FALSE(before.empty());
        advance(delay - 0.5);
        EXPECT_EQ(bannerRequests(), before.size()) << "retried before " << delay << " s";
        advance(0.5);
        auto after = requested("requestBanner");
        ASSERT_EQ(after.size(), before.size() + 1) << "no retry after " << delay << " s";
        EXPECT_EQ(after.back(), before.back());
    }
};

TEST_F(AdBannerTest, TheBuiltInUnitRetriesItsIdWithGrowingDelaysEachAfterAConfigurationReload) {
    auto container = addContainer();
    auto banner = GADManager::addBanner(container, root);
    const auto r = UnitID::editingBanner().r;
    ASSERT_EQ(requested("requestBanner"), std::vector<std::string>{r});

    const double delays[] = {2, 4, 8, 16, 32, 64, 64};
    int failures = 0;
    for (double delay : delays) {
        SCOPED_TRACE(delay);
        ++failures;
        // The failure arrives, the configuration is reloaded and the retry scheduled.
        ASSERT_TRUE(waitForConfigRequests(failures));
        EXPECT_EQ(banner->bannerDelegate()->retryAttempt(), failures);
        expectRetryAfter(delay);
    }
    for (const auto& id : requested("requestBanner"))
        EXPECT_EQ(id, r);

    // The same failure again and again (the last at 190 s): written at 0 s, then in the first step at
    // least a minute later (62 s), and in each later one (126 and 190 s); the repeats held back meanwhile
    // are counted.
    runTurns(2);
    const std::string failure = "didFailToReceiveAdWithError " + AdError::noFill().localizedDescription;
    auto errors = logLines("bannerView(_:didFailToReceiveAdWithError:)");
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0].level, "ERROR");
    EXPECT_EQ(errors[0].message, failure);
    EXPECT_EQ(errors[1].message, failure + " (4 more since its last line)");
    EXPECT_EQ(errors[2].message, failure);
    EXPECT_EQ(errors[3].message, failure);

    // A filled request logs its success and changes nothing else.
    ads->script(Format::Banner, Outcome::filled());
    GADManager::addBanner(container, root);
    runTurns(2);
    EXPECT_TRUE(banner->isFilled());
    auto successes = logLines("bannerViewDidReceiveAd(_:)");
    ASSERT_EQ(successes.size(), 1u);
    EXPECT_EQ(successes[0].level, "INFO");
    EXPECT_EQ(successes[0].message, "isTest: false, loadBanner " + r + " successfully");
    // The last retry's failure came in the same turns.
    EXPECT_EQ(banner->bannerDelegate()->retryAttempt(), 8);
}

UnitID bannerUnit(std::string h, std::string m, std::string r) {
    UnitID unit = UnitID::editingBanner();
    unit.h = std::move(h);
    unit.m = std::move(m);
    unit.r = std::move(r);
    unit.test = "test-banner";
    return unit;
}

TEST_F(AdBannerTest, FailuresStepAlongTheChainAtOnceThenWaitBeforeRetryingTheLastId) {
    struct Case {
        const char* name;
        UnitID unit;
        bool testMode;
        std::vector<std::string> requestedAtOnce;
    };
    const std::vector<Case> cases{
        {"all three ids", bannerUnit("h-id", "m-id", "r-id"), false, {"h-id", "m-id", "r-id"}},
        {"an empty m is skipped", bannerUnit("h-id", "", "r-id"), false, {"h-id", "r-id"}},
        {"equal ids, one request per position", bannerUnit("x", "x", "x"), false, {"x", "x", "x"}},
        {"test mode retries the test id", bannerUnit("h-id", "m-id", "r-id"), true, {"test-banner"}},
    };
    auto container = addContainer();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ads->clearCalls();
        setIsTest(c.testMode);
        // A back-off of its own: each case starts at the first delay.
        auto delegate = std::make_shared<ADBannerViewDelegate>(
            c.unit, std::make_shared<BannerBackOff>([] { GADManager::shared().loadRemoteConfig({}); }));
        auto banner = ui::make<services::BannerView>();
        container->addSubview(banner);
        banner->setAdUnitID(delegate->startChain().value_or(""));
        banner->setDelegate(delegate);
        banner->load();
        runTurns(8);
        EXPECT_EQ(requested("requestBanner"), c.requestedAtOnce);
        EXPECT_EQ(delegate->retryAttempt(), 1);
        expectRetryAfter(2);
        runTurns(2);
        expectRetryAfter(4);
        banner->removeFromSuperview();
        banner.reset();
        runTurns(2);
        advance(64);
    }
}

TEST_F(AdBannerTest, ASuccessDoesNotResetTheDelayAndAReleasedBannerIsNotRetried) {
    auto container = addContainer();
    auto banner = GADManager::addBanner(container, root);
    runTurns(2);
    expectRetryAfter(2);
    runTurns(2);
    ads->script(Format::Banner, Outcome::filled());
    expectRetryAfter(4);
    runTurns(2);
    EXPECT_TRUE(banner->isFilled());
    EXPECT_EQ(banner->bannerDelegate()->retryAttempt(), 2);

    // Requested again by the screen; this failure waits 8 seconds, not 2.
    GADManager::addBanner(container, root);
    runTurns(2);
    EXPECT_EQ(banner->bannerDelegate()->retryAttempt(), 3);
    expectRetryAfter(8);

    // Gone before its retry falls due: nothing more is requested.
    runTurns(2);
    auto count = bannerRequests();
    GADManager::removeBanners(container);
    std::weak_ptr<ADBannerView> weak = banner;
    banner.reset();
    EXPECT_TRUE(weak.expired());
    advance(16);
    advance(64);
    EXPECT_EQ(bannerRequests(), count);
}

TEST_F(AdBannerTest, AddBannerPutsOneStandardBannerAtTheTopCentreAndReusesIt) {
    auto container = addContainer();
    auto first = GADManager::addBanner(container, root);
    auto second = GADManager::addBanner(container, root);
    runTurns(2);
    EXPECT_EQ(first, second);
    ASSERT_EQ(container->bannerViews().size(), 1u);
    EXPECT_EQ(container->subviews().size(), 1u);
    EXPECT_EQ(first->frame(), (gfx::Rect{35, 0, 320, 50}));
    EXPECT_EQ(first->rootViewController().lock(), root);
    // The container keeps its size.
    EXPECT_EQ(container->frame(), (gfx::Rect{0, 700, 390, 50}));
    const auto r = UnitID::editingBanner().r;
    // Two requests, both before the first failure's retry.
    auto ids = requested("requestBanner");
    ASSERT_GE(ids.size(), 2u);
    EXPECT_EQ(ids[0], r);
    EXPECT_EQ(ids[1], r);
    // The second failure came while the first one's retry waited: one retry, counted once.
    EXPECT_EQ(first->bannerDelegate()->retryAttempt(), 1);
}

TEST_F(AdBannerTest, RequestsMadeWhileARetryWaitsStartNoRetriesOrReloadsOfTheirOwn) {
    auto container = addContainer();
    auto banner = GADManager::addBanner(container, root);
    ASSERT_TRUE(waitForConfigRequests(1));
    // The screen appears again and again while the first retry waits: each time its banner asks anew.
    for (int visit = 0; visit < 3; ++visit) {
        advance(0.25);
        GADManager::addBanner(container, root);
        runTurns(2);
    }
    EXPECT_EQ(bannerRequests(), 4u);
    EXPECT_EQ(banner->bannerDelegate()->retryAttempt(), 1);
    EXPECT_EQ(logLines("bannerView(_:didFailToReceiveAdWithError:)").size(), 1u)
        << "the repeats of the step's failure are held back";
    EXPECT_TRUE(waitForConfigRequests(1)) << "only the counted failure reloads the configuration";

    // The one retry comes 2 seconds after the first failure; the next waits 4.
    advance(1);
    EXPECT_EQ(bannerRequests(), 4u);
    advance(0.25);
    EXPECT_EQ(bannerRequests(), 5u);
    runTurns(2);
    EXPECT_EQ(banner->bannerDelegate()->retryAttempt(), 2);
    ASSERT_TRUE(waitForConfigRequests(2));
    expectRetryAfter(4);
}

// Screens come and go, each with a banner of its own, while neither an ad nor the configuration can be
// had: every banner waits for the same back-off (a new screen's banner neither starts the delays again
// nor reloads the configuration), a configuration that failed is not asked for again within a minute,
// and the repeated failure is written once per step at most and at most once a minute.
TEST_F(AdBannerTest, ScreensComingAndGoingShareOneBackOffAndARepeatedFailureIsLoggedOncePerStep) {
    server.serve(503, "{\"error\": \"unavailable\"}");
    const std::string failure = "didFailToReceiveAdWithError " + AdError::noFill().localizedDescription;
    auto errorLines = [&] { return logLines("bannerView(_:didFailToReceiveAdWithError:)"); };

    auto first = GADManager::addBanner(addContainer(), root);
    ASSERT_TRUE(waitForConfigRequests(1));
    ASSERT_EQ(errorLines().size(), 1u);
    EXPECT_EQ(errorLines()[0].message, failure);

    // A second screen appears a second later with a banner of its own.
    advance(1);
    auto secondContainer = addContainer();
    auto second = GADManager::addBanner(secondContainer, root);
    runTurns(2);
    EXPECT_EQ(second->bannerDelegate()->backOff(), first->bannerDelegate()->backOff());
    EXPECT_EQ(second->bannerDelegate()->retryAttempt(), 1);
    EXPECT_TRUE(waitForConfigRequests(1)) << "the new screen's failure reloads nothing";
    EXPECT_EQ(errorLines().size(), 1u) << "the same failure in the same step is not written again";

    struct Due {
        double at;
        std::size_t banners; // asking again at that time
        int configRequests;  // so far, after that retry's failures
        std::size_t lines;   // error lines so far
    };
    // The third screen takes the second one's place at 40 s.
    const Due dues[] = {{2, 2, 1, 1},  {6, 2, 1, 1},   {14, 2, 1, 1}, {30, 2, 1, 1},
                        {62, 2, 2, 2}, {126, 2, 3, 3}, {190, 2, 4, 4}};
    double now = 1;
    std::shared_ptr<ADBannerView> third;
    for (const Due& due : dues) {
        SCOPED_TRACE(due.at);
        if (due.at == 62) {
            advance(40 - now);
            now = 40;
            GADManager::removeBanners(secondContainer);
            second.reset();
            third = GADManager::addBanner(addContainer(), root);
            runTurns(2);
            EXPECT_EQ(third->bannerDelegate()->retryAttempt(), 5);
        }
        const auto before = bannerRequests();
        advance(due.at - now - 0.25);
        EXPECT_EQ(bannerRequests(), before) << "asked again early";
        advance(0.25);
        now = due.at;
        EXPECT_EQ(bannerRequests(), before + due.banners);
        runTurns(2);
        EXPECT_TRUE(waitForConfigRequests(due.configRequests));
        EXPECT_EQ(errorLines().size(), due.lines);
    }
    EXPECT_EQ(first->bannerDelegate()->retryAttempt(), 8);
    auto lines = errorLines();
    ASSERT_EQ(lines.size(), 4u);
    // Held back before 62 s: 1 (second screen) + 4 × 2 (retries) + 1 (third screen) repeats.
    EXPECT_EQ(lines[1].message, failure + " (10 more since its last line)");
    EXPECT_EQ(lines[2].message, failure + " (1 more since its last line)");
}

TEST_F(AdBannerTest, RemoveBannersTakesOutEveryBannerViewAndKeepsTheRest) {
    auto container = addContainer();
    auto ours = GADManager::addBanner(container, root);
    auto plain = ui::make<services::BannerView>();
    container->addSubview(plain);
    auto label = ui::make<ui::Label>();
    container->addSubview(label);
    ASSERT_EQ(container->subviews().size(), 3u);

    GADManager::removeBanners(container);
    ASSERT_EQ(container->subviews().size(), 1u);
    EXPECT_EQ(container->subviews()[0], label);
    EXPECT_EQ(ours->superview(), nullptr);
    EXPECT_EQ(plain->superview(), nullptr);
}

// A screen with a bottom banner whose container is tied to the bottom of its view by a constraint.
class BannerScreen : public ui::ViewController, public BottomAdBanner {
public:
    std::shared_ptr<ui::View> adBannerView() const override { return m_container; }
    std::shared_ptr<ui::Constraint> adBannerBottom() const override { return m_bottom; }

    void start(double bottomConstant) {
        auto screen = view();
        m_container = ui::make<services::BannerContainerView>();
        m_container->setTranslatesAutoresizingMaskIntoConstraints(false);
        screen->addSubview(m_container);
        m_bottom = m_container->bottomAnchor().constraintEqualTo(screen->bottomAnchor(), bottomConstant);
        ui::Constraint::activate({
            m_container->leadingAnchor().constraintEqualTo(screen->leadingAnchor()),
            m_container->trailingAnchor().constraintEqualTo(screen->trailingAnchor()),
            m_container->heightAnchor().constraintEqualToConstant(50),
            m_bottom,
        });
        m_container->setHidden(true);
    }

private:
    std::shared_ptr<services::BannerContainerView> m_container;
    std::shared_ptr<ui::Constraint> m_bottom;
};

TEST_F(AdBannerTest, RefreshAdBannerShowsTheContainerAtTheBottomWithABannerInIt) {
    for (double constant : {-50.0, 30.0, 0.0}) {
        SCOPED_TRACE(constant);
        auto screen = ui::make<BannerScreen>();
        present(screen);
        screen->start(constant);
        runTurns(1);

        screen->refreshAdBanner();
        auto container = std::static_pointer_cast<services::BannerContainerView>(screen->adBannerView());
        EXPECT_FALSE(container->isHidden());
        EXPECT_EQ(screen->adBannerBottom()->constant(), 0);
        // Laid out at once, without waiting for a turn.
        EXPECT_EQ(container->frame(), (gfx::Rect{0, 794, 390, 50}));
        ASSERT_EQ(container->bannerViews().size(), 1u);
        auto banner = std::dynamic_pointer_cast<ADBannerView>(container->bannerViews()[0]);
        ASSERT_TRUE(banner);
        EXPECT_EQ(banner->frame(), (gfx::Rect{35, 0, 320, 50}));
        EXPECT_EQ(banner->rootViewController().lock(), screen);
        runTurns(2);
    }
}

} // namespace

} // namespace foundation
