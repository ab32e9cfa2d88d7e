// The home screen's banner with no ad to show and no remote configuration to be had, over ten minutes of
// the manual clock: it retries only at the growing delays of the banner's own rule (2, 4, 8, 16, 32, then
// every 64 seconds), also when it is asked anew meanwhile, and each retry's configuration reload is the
// only fetch.
#include "support/HomeFixture.h"

#include <foundation/ads/GADManager.h>

#include <services/Ads.h>
#include <services/Consent.h>
#include <services/RecordingAds.h>
#include <services/RecordingConsent.h>
#include <services/TrackingAuthorization.h>

#include <net/HttpClient.h>
#include <net/RemoteConfig.h>

#include <core/ManualClock.h>
#include <core/RunLoop.h>

#include <testkit/LoopbackServer.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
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

class BannerCadenceTest : public HomeScreenTest {
protected:
    BannerCadenceTest() {
        consent->setConsentStatus(services::ConsentStatus::NotRequired);
        consent->setFormAvailable(false);
        services::Consent::setShared(consent);
        services::TrackingAuthorization::setShared(tracking);
        services::Ads::setShared(ads);
        foundation::GADManager::setShared(foundation::GADManager::create(&remote));
    }
    ~BannerCadenceTest() override {
        EXPECT_TRUE(runUntil([] { return net::HttpClient::shared().activeRequestCount() == 0; }));
        core::RunLoop::main().drainMain();
        foundation::GADManager::setShared(nullptr);
        services::Ads::setShared(nullptr);
        services::TrackingAuthorization::setShared(nullptr);
        services::Consent::setShared(nullptr);
    }

    int bannerRequests() const {
        auto operations = ads->operations();
        return int(std::count(operations.begin(), operations.end(), "requestBanner"));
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
    ASSERT_TRUE(runUntil([&] { return bannerRequests() == 1; }, 5)) << "the banner asks once shown";
    const double start = clock().now();

    // Ten minutes in quarter seconds: the time of every later request.
    constexpr double kStep = 0.25;
    constexpr double kMinutes = 10;
    // Every 45 seconds the banner is also asked anew, as a screen asks it each time it appears; those
    // requests fail too, and must not start retries of their own.
    constexpr int kRefreshEvery = 180;
    std::vector<double> retries;
    int refreshes = 0;
    int seen = bannerRequests();
    for (int step = 1; clock().now() - start < kMinutes * 60 - kStep / 2; ++step) {
        advance(kStep);
        runTurns(2);
        for (; seen < bannerRequests(); ++seen)
            retries.push_back(std::round((clock().now() - start) / kStep) * kStep);
        if (step % kRefreshEvery == 0) {
            screen->refreshAdBanner();
            ++refreshes;
            seen = bannerRequests();
        }
    }
    EXPECT_EQ(refreshes, 13);

    // The failure reaches the banner on the clock's next step: the first retry comes 2 seconds after
    // it, each later one after twice the wait before, up to 64 seconds.
    ASSERT_EQ(retries.size(), 13u);
    EXPECT_GE(retries[0], 2);
    EXPECT_LE(retries[0], 2 + kStep);
    for (std::size_t i = 1; i < retries.size(); ++i)
        EXPECT_EQ(retries[i] - retries[i - 1], std::pow(2.0, std::min(int(i) + 1, 6))) << "retry " << i;
    EXPECT_EQ(screen->adBannerView()->subviews().size(), 1u) << "one banner, one chain of retries";

    // One configuration reload per failure of the banner's own requests, and nothing else asks.
    const int failures = bannerRequests() - refreshes;
    EXPECT_EQ(failures, 14);
    EXPECT_TRUE(runUntil([&] { return server.requests() >= failures; }, 20));
    runTurns(3);
    EXPECT_EQ(server.requests(), failures);
}

} // namespace
} // namespace hometest
