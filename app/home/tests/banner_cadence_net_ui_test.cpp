// The home screen's banner with no ad to show and no remote configuration to be had, over ten minutes of
// the manual clock: it retries only at the growing delays of the banners' one back-off (2, 4, 8, 16, 32,
// then every 64 seconds), also when it is asked anew meanwhile or another screen with a banner of its own
// comes and goes; the retries' configuration reloads are the only fetches, none within a minute of one
// that failed, and the repeated failure is logged once per step at most and at most once a minute.
#include "support/HomeFixture.h"

#include <foundation/BaseController.h>
#include <foundation/BaseNavigationController.h>
#include <foundation/ads/BottomAdBanner.h>
#include <foundation/ads/GADManager.h>

#include <services/Ads.h>
#include <services/Consent.h>
#include <services/RecordingAds.h>
#include <services/RecordingConsent.h>
#include <services/TrackingAuthorization.h>

#include <net/HttpClient.h>
#include <net/RemoteConfig.h>

#include <core/Logger.h>
#include <core/ManualClock.h>
#include <core/RunLoop.h>

#include <testkit/LoopbackServer.h>

#include <ui/Constraint.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace hometest {
namespace {

// A remote-configuration address that always fails, counting the requests it gets.
class FailingConfigServer {
public:
    FailingConfigServer() {
        m_server.server().Get("/config.json", [this](const httplib::Request&, httplib::Response& response) {
            ++m_requests;
            response.status = 503;
            response.set_content("{\"error\": \"unavailable\"}", "application/json");
        });
        m_server.start();
    }
    int requests() const { return m_requests; }
    std::string url() const { return m_server.url("/config.json"); }

private:
    std::atomic<int> m_requests{0};
    testkit::LoopbackServer m_server;
};

// A screen with a bottom banner of its own that asks for it each time it is about to appear, as the
// photo picker does.
class BannerScreen : public foundation::BaseController, public foundation::BottomAdBanner {
public:
    std::shared_ptr<ui::View> adBannerView() const override { return m_container; }
    std::shared_ptr<ui::Constraint> adBannerBottom() const override { return m_bottom; }

protected:
    void viewDidLoad() override {
        BaseController::viewDidLoad();
        auto screen = view();
        m_container = ui::make<ui::View>();
        m_container->setTranslatesAutoresizingMaskIntoConstraints(false);
        screen->addSubview(m_container);
        m_bottom = m_container->bottomAnchor().constraintEqualTo(screen->bottomAnchor());
        ui::Constraint::activate({
            m_container->leadingAnchor().constraintEqualTo(screen->leadingAnchor()),
            m_container->trailingAnchor().constraintEqualTo(screen->trailingAnchor()),
            m_container->heightAnchor().constraintEqualToConstant(50),
            m_bottom,
        });
    }
    void viewWillAppear(bool animated) override {
        BaseController::viewWillAppear(animated);
        refreshAdBanner();
    }

private:
    std::shared_ptr<ui::View> m_container;
    std::shared_ptr<ui::Constraint> m_bottom;
};

class BannerCadenceTest : public HomeScreenTest {
protected:
    BannerCadenceTest() {
        consent->setConsentStatus(services::ConsentStatus::NotRequired);
        consent->setFormAvailable(false);
        services::Consent::setShared(consent);
        services::TrackingAuthorization::setShared(tracking);
        services::Ads::setShared(ads);
        foundation::GADManager::setShared(foundation::GADManager::create(&remote));
        EXPECT_TRUE(core::Logger::setLogFile(folder / "APP.log"));
    }
    ~BannerCadenceTest() override {
        EXPECT_TRUE(runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; }));
        core::RunLoop::main().drainMain();
        core::Logger::closeLogFile();
        foundation::GADManager::setShared(nullptr);
        services::Ads::setShared(nullptr);
        services::TrackingAuthorization::setShared(nullptr);
        services::Consent::setShared(nullptr);
    }

    int bannerRequests() const {
        auto operations = ads->operations();
        return int(std::count(operations.begin(), operations.end(), "requestBanner"));
    }
    int failureLines() const {
        std::istringstream log(folder.read("APP.log").value_or(""));
        int lines = 0;
        for (std::string line; std::getline(log, line);)
            lines += line.find("[ERROR]") != std::string::npos &&
                     line.find(" didFailToReceiveAdWithError ") != std::string::npos;
        return lines;
    }

    // What ten minutes in quarter seconds showed, in seconds from the start.
    struct Walk {
        // When the banners asked again by themselves (several banners at once count once).
        std::vector<double> retries;
        // When a failure of the banner was written to the log.
        std::vector<double> lines;
    };

    // Every 45 seconds `event` runs (with its number, from 1): something a user does that makes a banner
    // ask anew; the requests it makes are not retries.
    Walk walkTenMinutes(const std::function<void(int)>& event) {
        const double start = clock().now();
        constexpr double kStep = 0.25;
        constexpr double kMinutes = 10;
        constexpr int kEventEvery = 180;
        Walk walk;
        int seen = bannerRequests();
        int written = 0;
        // A first failure that came before the clock moved.
        for (int lines = failureLines(); written < lines; ++written)
            walk.lines.push_back(0);
        for (int step = 1; clock().now() - start < kMinutes * 60 - kStep / 2; ++step) {
            advance(kStep);
            runTurns(2);
            const double at = std::round((clock().now() - start) / kStep) * kStep;
            if (bannerRequests() > seen) {
                walk.retries.push_back(at);
                seen = bannerRequests();
                // The retry's failure and its configuration reload end before the clock moves on.
                runTurns(2);
                EXPECT_TRUE(
                    runUntil([] { return !foundation::GADManager::shared().isReloadingRemoteConfig(); }));
            }
            for (int lines = failureLines(); written < lines; ++written)
                walk.lines.push_back(at);
            if (step % kEventEvery == 0) {
                event(step / kEventEvery);
                runTurns(2);
                seen = bannerRequests();
            }
        }
        return walk;
    }

    // The retries came 2 seconds after the first failure (which reaches the banner before the clock moves
    // or on its first step), each later one after twice the wait before, up to 64 seconds.
    static void expectOneBackOff(const std::vector<double>& retries) {
        ASSERT_EQ(retries.size(), 13u);
        EXPECT_GE(retries[0], 2);
        EXPECT_LE(retries[0], 2.25);
        for (std::size_t i = 1; i < retries.size(); ++i)
            EXPECT_EQ(retries[i] - retries[i - 1], std::pow(2.0, std::min(int(i) + 1, 6))) << "retry " << i;
    }

    // One reload per step, but none within a minute of one that failed: at the first failure and then at
    // the retries at least a minute after the reload before.
    static int expectedReloads(const std::vector<double>& retries) {
        double last = retries.at(0) - 2;
        int reloads = 1;
        for (double at : retries) {
            if (at - last >= foundation::GADManager::kFailedReloadPause) {
                last = at;
                ++reloads;
            }
        }
        return reloads;
    }

    // Each line at a step's first failure (the first failure or a retry), a minute at least after the last.
    static void expectLinesOncePerStepAndMinute(const Walk& walk) {
        ASSERT_FALSE(walk.lines.empty());
        ASSERT_FALSE(walk.retries.empty());
        EXPECT_EQ(walk.lines[0], walk.retries[0] - 2);
        for (std::size_t i = 1; i < walk.lines.size(); ++i) {
            EXPECT_GE(walk.lines[i] - walk.lines[i - 1], 60) << "line " << i;
            EXPECT_NE(std::find(walk.retries.begin(), walk.retries.end(), walk.lines[i]), walk.retries.end())
                << "line " << i << " at " << walk.lines[i] << " s is not a step's first failure";
        }
        // From 62 s on every step is longer than a minute: each one writes its line.
        EXPECT_EQ(walk.lines.size(), 10u);
    }

    FailingConfigServer server;
    net::HttpClient client;
    // As the program's: a fetched configuration would stay fresh for twelve hours.
    net::RemoteConfig remote{server.url(), 43200, folder / "remote.json", client};
    std::shared_ptr<services::RecordingAds> ads{std::make_shared<services::RecordingAds>()};
    std::shared_ptr<services::RecordingConsent> consent{std::make_shared<services::RecordingConsent>()};
    std::shared_ptr<services::RecordingTrackingAuthorization> tracking{
        std::make_shared<services::RecordingTrackingAuthorization>()};
};

TEST_F(BannerCadenceTest, TenMinutesWithoutAdsOrConfigurationRetryOnlyAtTheBannersDelays) {
    auto screen = makeHome();
    present(screen);
    ASSERT_TRUE(runUntil([&] { return bannerRequests() == 1; })) << "the banner asks once shown";

    // Every 45 seconds the banner is also asked anew, as a screen asks it each time it appears; those
    // requests fail too, and must not start retries of their own.
    int refreshes = 0;
    auto walk = walkTenMinutes([&](int) {
        screen->refreshAdBanner();
        ++refreshes;
    });
    EXPECT_EQ(refreshes, 13);
    expectOneBackOff(walk.retries);
    EXPECT_EQ(screen->adBannerView()->subviews().size(), 1u) << "one banner, one chain of retries";
    EXPECT_EQ(bannerRequests(), 1 + int(walk.retries.size()) + refreshes);

    EXPECT_TRUE(runUntil([&] { return server.requests() >= expectedReloads(walk.retries); }, 20));
    runTurns(3);
    EXPECT_EQ(server.requests(), expectedReloads(walk.retries));
    expectLinesOncePerStepAndMinute(walk);
}

TEST_F(BannerCadenceTest, AnotherScreensBannerJoinsTheHomeBannersBackOff) {
    auto screen = makeHome();
    auto navigation = ui::make<foundation::BaseNavigationController>(screen);
    present(navigation);
    ASSERT_TRUE(runUntil([&] { return bannerRequests() == 1; })) << "the home banner asks once shown";

    // Every 45 seconds a screen with a banner of its own is pushed over the home screen (its banner asks
    // at once) or popped (its banner goes with it).
    int pushes = 0;
    auto walk = walkTenMinutes([&](int event) {
        if (event % 2 == 1) {
            navigation->pushViewController(ui::make<BannerScreen>(), false);
            ++pushes;
        } else {
            navigation->popViewController(false);
        }
    });
    EXPECT_EQ(pushes, 7);
    expectOneBackOff(walk.retries);
    // Each pushed screen's banner asked once on appearing, then waited for the home banner's retries:
    // five of them (62, 254, 318, 446 and 510 s) came while a pushed screen was there and asked both.
    EXPECT_EQ(bannerRequests(), 1 + int(walk.retries.size()) + pushes + 5);

    EXPECT_TRUE(runUntil([&] { return server.requests() >= expectedReloads(walk.retries); }, 20));
    runTurns(3);
    EXPECT_EQ(server.requests(), expectedReloads(walk.retries)) << "a new screen's banner reloads nothing";
    expectLinesOncePerStepAndMinute(walk);
}

} // namespace
} // namespace hometest
