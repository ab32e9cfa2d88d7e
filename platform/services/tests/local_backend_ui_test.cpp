/*
 * Runs the default ad, consent and tracking services inside a headless window and checks how each
 * of them answers when there is nothing to fill. One log object is the delegate of both the banner
 * and the native loader, so their callbacks land in a single ordered list; the other answers
 * arrive through closures. The requests are made first, the host then runs a few turns, and the
 * outcomes are checked after that.
 */
#include "support/ScreenFixture.h"

#include <services/Ads.h>
#include <services/BannerContainerView.h>
#include <services/BannerView.h>
#include <services/Consent.h>
#include <services/FullScreenContentDelegate.h>
#include <services/InterstitialAd.h>
#include <services/LocalAds.h>
#include <services/NativeAd.h>
#include <services/NativeAdLoader.h>
#include <services/TrackingAuthorization.h>

#include <net/HttpClient.h>

#include <string>
#include <vector>

namespace {

using services::AdError;

// Fills are logged as well as failures, so an unexpected fill shows up as a wrong entry in the
// compared list instead of passing unnoticed.
class FailureLog : public services::BannerViewDelegate, public services::NativeAdLoaderDelegate {
public:
    void bannerViewDidReceiveAd(services::BannerView&) override { entries.push_back("banner filled"); }
    void bannerViewDidFailToReceiveAd(services::BannerView&, const AdError& error) override {
        entries.push_back("banner " + std::to_string(int(error.code)));
    }
    void adLoaderDidReceiveNativeAd(services::NativeAdLoader&,
                                    const std::shared_ptr<services::NativeAd>&) override {
        entries.push_back("native filled");
    }
    void adLoaderDidFailToReceiveAd(services::NativeAdLoader&, const AdError& error) override {
        entries.push_back("native " + std::to_string(int(error.code)));
    }
    std::vector<std::string> entries;
};

using LocalBackEndTest = ScreenFixture;

// The program's default services fill nothing, show nothing, report every failure and start no request
// of any kind.
TEST_F(LocalBackEndTest, NothingIsFilledEveryFailureIsReportedAndNoRequestIsMade) {
    // The counter covers the whole process, so it must stand at zero here for the same check at
    // the end to say anything about this test.
    ASSERT_EQ(net::HttpClient::requestsEverStarted(), 0u);
    services::Ads::setShared(nullptr);
    auto ads = services::Ads::shared();
    ASSERT_TRUE(std::dynamic_pointer_cast<services::LocalAds>(ads));

    // Start-up: the ads service, the consent update and the tracking request.
    ads->start();
    // A count, not a flag, so that a completion called twice fails the test too.
    int consentCompletions = 0;
    services::Consent::shared()->requestConsentInfoUpdate({}, [&](auto error) {
        EXPECT_FALSE(error);
        ++consentCompletions;
    });
    int trackingCompletions = 0;
    services::TrackingAuthorization::shared()->requestTrackingAuthorization([&](auto status) {
        EXPECT_EQ(status, services::TrackingAuthorizationStatus::Restricted);
        ++trackingCompletions;
    });

    auto log = std::make_shared<FailureLog>();
    auto container = ui::make<services::BannerContainerView>(gfx::Rect{0, 744, 390, 50});
    root->view()->addSubview(container);
    auto banner = ui::make<services::BannerView>();
    banner->setAdUnitID("b-editing");
    banner->setDelegate(log);
    container->addSubview(banner);
    banner->load();
    // The second load comes before any turn has run and must still get its own answer: two banner
    // entries are expected below.
    banner->load();

    std::vector<std::string> interstitialOutcomes;
    services::InterstitialAd::load("i-result", [&](auto ad, auto error) {
        interstitialOutcomes.push_back(ad ? "filled" : "failed " + std::to_string(int(error->code)));
    });

    auto loader = std::make_shared<services::NativeAdLoader>("c-result");
    loader->setDelegate(log);
    loader->load();

    host->runTurns(4);
    const std::string noFill = std::to_string(int(AdError::Code::NoFill));
    EXPECT_EQ(log->entries,
              (std::vector<std::string>{"banner " + noFill, "banner " + noFill, "native " + noFill}));
    EXPECT_EQ(interstitialOutcomes, std::vector<std::string>{"failed " + noFill});
    EXPECT_EQ(consentCompletions, 1);
    EXPECT_EQ(trackingCompletions, 1);
    EXPECT_FALSE(banner->isFilled());
    // The container counts as empty although a banner view was added to it, because that banner
    // holds no ad.
    EXPECT_TRUE(container->isEmpty());
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_EQ(net::HttpClient::requestsEverStarted(), 0u);
}

} // namespace
