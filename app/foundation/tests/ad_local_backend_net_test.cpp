/*
 * Drives a banner, an interstitial and a native ad through one screen while the shared ad service
 * is a LocalAds, and checks that none of them displays an ad. The fixture's SetUp installs the
 * services and interfaces, then the test starts GADManager, waits for its preload, presents the
 * screen and triggers the three placements. Callbacks add to one shared tally, which is compared
 * as a whole at the end, together with the request counts.
 */
#include "support/AdFixture.h"

#include <foundation/AdServices.h>
#include <foundation/AppSettings.h>
#include <foundation/Interfaces.h>
#include <foundation/ads/BottomAdBanner.h>
#include <foundation/ads/GADManager.h>
#include <foundation/ads/UnitID.h>
#include <foundation/ads/VEXNativeAdManager.h>

#include <services/BannerContainerView.h>
#include <services/LocalAds.h>
#include <services/NativeAdView.h>

#include <ui/Constraint.h>

#include <net/HttpClient.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace foundation {

namespace {

// The three members are null until viewDidLoad has run, so the screen has to be presented before
// refreshAdBanner or the native show uses them.
class BannerScreen : public ui::ViewController, public BottomAdBanner {
public:
    std::shared_ptr<ui::View> adBannerView() const override { return container; }
    std::shared_ptr<ui::Constraint> adBannerBottom() const override { return bottom; }

    void viewDidLoad() override {
        ui::ViewController::viewDidLoad();
        auto screen = view();
        // The colour is checked later as a pixel: 0.2, 0.4 and 0.8 of 255 give 51, 102 and 204.
        screen->setBackgroundColor(gfx::Color::rgb(0.2, 0.4, 0.8));
        container = ui::make<services::BannerContainerView>();
        container->setTranslatesAutoresizingMaskIntoConstraints(false);
        screen->addSubview(container);
        // With a constant of 50 and a height of 50, the container's top starts level with the
        // screen's bottom edge, out of sight.
        bottom = container->bottomAnchor().constraintEqualTo(screen->bottomAnchor(), 50);
        ui::Constraint::activate({
            container->leadingAnchor().constraintEqualTo(screen->leadingAnchor()),
            container->trailingAnchor().constraintEqualTo(screen->trailingAnchor()),
            container->heightAnchor().constraintEqualToConstant(50),
            bottom,
        });
        nativeContainer = ui::make<ui::View>(gfx::Rect{0, 300, 390, 300});
        screen->addSubview(nativeContainer);
    }

    std::shared_ptr<services::BannerContainerView> container;
    std::shared_ptr<ui::Constraint> bottom;
    std::shared_ptr<ui::View> nativeContainer;
};

// The program's own back end: a configuration that stays fresh for an hour, so reloads ask nobody.
class AdLocalBackEndTest : public AdFixture {
protected:
    AdLocalBackEndTest() : AdFixture(3600) {}

    void SetUp() override {
        AdFixture::SetUp();
        installAdServices(AppSettings::builtIn());
        registerInterfaces();
    }
};

TEST_F(AdLocalBackEndTest, EveryPlacementTakesItsNoAdPathOnceAndOnlyTheConfigurationIsFetched) {
    ASSERT_TRUE(std::dynamic_pointer_cast<services::LocalAds>(services::Ads::shared()));
    // Kept as a baseline, because the counter may already include requests started before this
    // test.
    const auto requestsBefore = net::HttpClient::requestsEverStarted();

    GADManager::start(false);
    ASSERT_TRUE(waitForConfigRequests(1));
    ASSERT_TRUE(runUntil([] { return GADManager::shared().cacheMap().size() == 2; }));

    auto screen = ui::make<BannerScreen>();
    present(screen);
    screen->refreshAdBanner();

    std::map<std::string, int> continuations;
    // The name is copied into the returned callback, which outlives this call; the tally is
    // captured by reference and must outlive the callbacks.
    auto count = [&](std::string name) {
        return
            [&continuations, name](bool value) { continuations[name + (value ? " true" : " false")] += 1; };
    };
    GADManager::shared().show(UnitID::pickerInterstitial(), screen, true, count("willShow"), count("willEnd"),
                              count("didEnd"));
    auto page = std::make_shared<int>(0);
    auto native = VEXNativeAdManager::create(AdsUtil::resultNative());
    native->show(screen->nativeContainer, page, count("displayed"));

    // Long enough for the banner's first retries.
    for (int i = 0; i < 10; ++i)
        advance(2);
    settle();

    // Comparing the whole map also proves that "didEnd" and "displayed" were not called with
    // either value.
    EXPECT_EQ(continuations, (std::map<std::string, int>{{"willEnd false", 1}, {"willShow false", 1}}));
    EXPECT_TRUE(screen->container->isEmpty());
    EXPECT_FALSE(screen->container->isHidden());
    EXPECT_EQ(screen->container->frame(), (gfx::Rect{0, 794, 390, 50}));
    EXPECT_GE(screen->container->bannerViews().size(), 1u);
    ASSERT_TRUE(native->nativeAdView());
    EXPECT_TRUE(native->nativeAdView()->isHidden());
    EXPECT_FALSE(GADManager::shared().isReady(UnitID::pickerInterstitial()));
    // No ad drawn: the screen shows through the banner's place.
    EXPECT_TRUE(pixelNear({195, 819}, testkit::Pixel{51, 102, 204, 255}));

    // One request at the server and one started by the client together rule out a request sent
    // elsewhere.
    EXPECT_EQ(server.requests(), 1);
    EXPECT_EQ(net::HttpClient::requestsEverStarted(), requestsBefore + 1);
}

} // namespace

} // namespace foundation
