/*
 * Follows a native ad from VEXNativeAdManager's request to the bound view inside a page's
 * container. A recording ad service answers the loads with scripted ads or failures, and a log
 * file in a temporary home folder supplies the count of failures. Each page hands the manager a
 * container, a lifetime token and a display callback, and the tests watch the container's
 * visibility and the callback's count. Answers come on later turns, so the number of turns run
 * decides how far a chain of loads has got.
 */
#include <foundation/ColorUtilities.h>
#include <foundation/Interfaces.h>
#include <foundation/ads/AdsUtil.h>
#include <foundation/ads/VEXNativeAdManager.h>

#include <services/Ads.h>
#include <services/MediaView.h>
#include <services/NativeAdView.h>
#include <services/RecordingAds.h>

#include <ui/Button.h>
#include <ui/ImageView.h>
#include <ui/InterfaceRegistry.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/ViewController.h>

#include <gfx/Image.h>

#include <core/Logger.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace foundation {

namespace {

using services::AdError;
using services::NativeAdAssets;
using Format = services::RecordingAds::Format;
using Outcome = services::RecordingAds::Outcome;

// Four bytes per pixel, so a 40 by 20 image takes 3200 bytes. The alpha byte is 200 as well, which
// makes the image slightly transparent.
std::shared_ptr<gfx::Image> solidImage(int width, int height) {
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height,
                                  std::vector<std::uint8_t>(std::size_t(width * height * 4), 200));
}

// Sets every asset the binding test looks at, so that a test can clear just the ones it wants
// missing.
NativeAdAssets fullAssets(std::string headline) {
    NativeAdAssets assets;
    assets.headline = std::move(headline);
    assets.mediaContent = services::MediaContent{solidImage(40, 20), 2};
    assets.body = "A body";
    assets.callToAction = "Install";
    assets.icon = solidImage(8, 8);
    assets.starRating = 4.5;
    assets.store = "Store";
    assets.price = "Free";
    assets.advertiser = "Maker";
    return assets;
}

// A result page: a container for the ad, hidden until the manager reports a display.
class NativeAdTest : public testkit::ScreenTest {
protected:
    // The recording service must be shared before a manager asks for ads, and the log file must be
    // open before the first failure for failureLines to count it.
    void SetUp() override {
        services::Ads::setShared(ads);
        registerInterfaces();
        ASSERT_TRUE(core::Logger::setLogFile(home / "APP.log"));
        root = ui::make<ui::ViewController>();
        present(root);
    }
    // Pending turns run first, while the log and the recording service are still in place.
    // Registering the interfaces again restores the builder that one of the tests removes or
    // replaces.
    void TearDown() override {
        runTurns(2);
        core::Logger::closeLogFile();
        services::Ads::setShared(nullptr);
        registerInterfaces();
    }

    // The token stands for the page's lifetime separately from the container, so a test can end
    // one and keep the other.
    struct Page {
        std::shared_ptr<ui::View> container;
        std::shared_ptr<int> alive{std::make_shared<int>(0)};
        int displays{0};
    };

    // The page lives on the heap because the callback keeps a raw pointer to it: the address stays
    // the same when the owner moves, but the caller must hold the page for as long as the callback
    // can run. The callback unhides the container whatever value it gets, so a container that is
    // still hidden means it never ran.
    std::unique_ptr<Page> showPage(VEXNativeAdManager& manager) {
        auto page = std::make_unique<Page>();
        page->container = ui::make<ui::View>(gfx::Rect{0, 400, 390, 300});
        page->container->setHidden(true);
        root->view()->addSubview(page->container);
        Page* raw = page.get();
        manager.show(page->container, page->alive, [raw](bool shown) {
            raw->displays += shown ? 1 : 0;
            raw->container->setHidden(false);
        });
        return page;
    }

    // Ids are returned in call order and with repeats, which the chain tests depend on.
    std::vector<std::string> nativeRequests() const {
        std::vector<std::string> ids;
        for (const auto& call : ads->calls()) {
            if (call.operation == "loadNativeAd")
                ids.push_back(call.adUnitID);
        }
        return ids;
    }

    // A log file that cannot be read counts as no failures. Each search resumes one character past
    // the last match, so the loop always moves forward.
    std::size_t failureLines() const {
        auto text = home.read("APP.log").value_or("");
        std::size_t count = 0;
        for (auto at = text.find(" adLoader(_:didFailToReceiveAdWithError:): "); at != std::string::npos;
             at = text.find(" adLoader(_:didFailToReceiveAdWithError:): ", at + 1))
            ++count;
        return count;
    }

    // Declared first, so the temporary home exists before the recording service is built and is
    // removed after it is gone.
    testkit::TemporaryFolder home{testkit::TemporaryFolder::asHome()};
    std::shared_ptr<services::RecordingAds> ads{std::make_shared<services::RecordingAds>()};
    std::shared_ptr<ui::ViewController> root;
};

TEST_F(NativeAdTest, TheFirstShowLoadsTheLastIdOnlyAndAFailureEndsTheAttempt) {
    auto manager = VEXNativeAdManager::create(AdsUtil::resultNative());
    auto page = showPage(*manager);
    ASSERT_EQ(page->container->subviews().size(), 1u);
    EXPECT_TRUE(manager->needReDisplay());
    runTurns(4);
    // Nothing is scripted here, so the load fails. No other request follows, because r is the last
    // step of the chain.
    EXPECT_EQ(nativeRequests(), std::vector<std::string>{AdsUtil::resultNative().r.defaultID});
    EXPECT_EQ(failureLines(), 1u);
    EXPECT_EQ(page->displays, 0);
    EXPECT_TRUE(page->container->isHidden());
    EXPECT_TRUE(manager->nativeAdView()->isHidden());
}

// Three equal ids must give three requests. A walk that looked up the failed id by its value would
// find the first "x" each time and never get past the second position. An empty id takes up no
// request: "h-id", "" and "r-id" give two.
TEST_F(NativeAdTest, FailuresWalkTheIdsByPositionSkippingEmptyOnes) {
    struct Case {
        const char* name;
        AdsUtil ids;
        std::vector<std::string> requested;
    };
    const std::vector<Case> cases{
        {"equal ids", AdsUtil{{"H", "x"}, {"M", "x"}, {"R", "x"}}, {"x", "x", "x"}},
        {"empty m", AdsUtil{{"H", "h-id"}, {"M", ""}, {"R", "r-id"}}, {"h-id", "r-id"}},
        {"no ids", AdsUtil{{"H", ""}, {"M", ""}, {"R", ""}}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The recording service is shared by the cases, so earlier requests have to be dropped
        // before the comparison.
        ads->clearCalls();
        auto manager = VEXNativeAdManager::create(c.ids);
        auto page = showPage(*manager);
        runTurns(8);
        EXPECT_EQ(nativeRequests(), c.requested);
        EXPECT_EQ(page->displays, 0);
    }
}

TEST_F(NativeAdTest, AnAdArrivingAfterAShowIsBoundAndTheNextOneFetchedAheadForTheNextPage) {
    // Scripted answers are used up in order, one for each load: the first goes to the page and the
    // second to the fetch ahead.
    ads->script(Format::Native, Outcome::nativeAd(fullAssets("First")));
    ads->script(Format::Native, Outcome::nativeAd(fullAssets("Second")));
    auto manager = VEXNativeAdManager::create(AdsUtil::resultNative());
    auto first = showPage(*manager);
    // The load has been started but its answer needs a turn, so nothing is displayed yet.
    EXPECT_EQ(first->displays, 0);
    runTurns(2);
    EXPECT_EQ(first->displays, 1);
    EXPECT_FALSE(first->container->isHidden());
    auto firstView = manager->nativeAdView();
    ASSERT_TRUE(firstView && firstView->nativeAd());
    EXPECT_EQ(firstView->nativeAd()->headline(), "First");
    // The ad fetched ahead waits for the next page.
    runTurns(2);
    ASSERT_TRUE(manager->nativeAd());
    EXPECT_EQ(manager->nativeAd()->headline(), "Second");
    EXPECT_EQ(nativeRequests().size(), 2u);

    // The next page gets it at once, and another is fetched.
    auto second = showPage(*manager);
    // No turn has run since showPage, so the waiting ad was bound and the callback called inside
    // show itself.
    EXPECT_EQ(second->displays, 1);
    EXPECT_FALSE(manager->nativeAd());
    // The second page gets a view of its own, so the first page's view is not moved or bound
    // again.
    EXPECT_NE(manager->nativeAdView(), firstView);
    EXPECT_EQ(manager->nativeAdView()->nativeAd()->headline(), "Second");
    EXPECT_EQ(nativeRequests().size(), 3u);
    // The first page is not told about the second ad.
    EXPECT_EQ(first->displays, 1);
}

TEST_F(NativeAdTest, BindingFillsThePresentAssetsAndHidesTheMissingOnes) {
    auto assets = fullAssets("Headline");
    // Body, icon and price are taken away here, and these are the three views expected to be
    // hidden in the table below.
    assets.body.reset();
    assets.icon = nullptr;
    assets.price.reset();
    ads->script(Format::Native, Outcome::nativeAd(assets));
    auto manager = VEXNativeAdManager::create(AdsUtil::resultNative());
    auto page = showPage(*manager);
    runTurns(2);
    ASSERT_EQ(page->displays, 1);
    auto view = manager->nativeAdView();

    EXPECT_FALSE(view->isHidden());
    EXPECT_EQ(view->layer()->cornerRadius(), 6);
    EXPECT_TRUE(view->clipsToBounds());
    auto headline = std::dynamic_pointer_cast<ui::Label>(view->headlineView());
    ASSERT_TRUE(headline);
    EXPECT_EQ(headline->text(), "Headline");
    EXPECT_EQ(headline->textColor(), ColorUtilities::text1());
    EXPECT_EQ(view->mediaView()->mediaContent(), assets.mediaContent);
    auto button = std::dynamic_pointer_cast<ui::Button>(view->callToActionView());
    ASSERT_TRUE(button);
    EXPECT_EQ(button->title(ui::ControlState::Normal), "Install");
    EXPECT_FALSE(button->isUserInteractionEnabled());
    EXPECT_EQ(std::dynamic_pointer_cast<ui::Label>(view->storeView())->text(), "Store");
    EXPECT_EQ(std::dynamic_pointer_cast<ui::Label>(view->advertiserView())->text(), "Maker");

    struct Shown {
        const char* name;
        std::shared_ptr<ui::View> view;
        bool visible;
    };
    const std::vector<Shown> shown{
        {"body", view->bodyView(), false},
        {"icon", view->iconView(), false},
        {"price", view->priceView(), false},
        {"call to action", view->callToActionView(), true},
        {"star rating", view->starRatingView(), true},
        {"store", view->storeView(), true},
        {"advertiser", view->advertiserView(), true},
    };
    for (const auto& s : shown) {
        SCOPED_TRACE(s.name);
        ASSERT_TRUE(s.view);
        EXPECT_EQ(!s.view->isHidden(), s.visible);
    }
    // Pinned to the container's edges.
    settle();
    // The frame is in the container's coordinates: the container sits at y 400 and measures 390 by
    // 300, so a view pinned to its edges starts at 0, 0.
    EXPECT_EQ(view->frame(), (gfx::Rect{0, 0, 390, 300}));
}

// Covers a missing builder and one whose first object is a plain view. In both cases show must
// stop before it adds a view, requests an ad or marks the manager for a later display.
TEST_F(NativeAdTest, WithoutANativeAdViewInterfaceNothingIsAddedOrLoaded) {
    struct Case {
        const char* name;
        bool registerPlainView;
    };
    for (const auto& c : {Case{"no builder", false}, Case{"a plain view first", true}}) {
        SCOPED_TRACE(c.name);
        auto& registry = ui::InterfaceRegistry::shared();
        // Also removes the plain builder's predecessor in the second case, so each case starts
        // without one.
        registry.unregisterInterface("NativeAdView");
        if (c.registerPlainView)
            registry.registerInterface("NativeAdView", [](ui::Object*) {
                return std::vector<std::shared_ptr<ui::Object>>{ui::make<ui::View>()};
            });
        auto manager = VEXNativeAdManager::create(AdsUtil::resultNative());
        auto page = showPage(*manager);
        runTurns(3);
        EXPECT_TRUE(page->container->subviews().empty());
        EXPECT_TRUE(nativeRequests().empty());
        EXPECT_FALSE(manager->needReDisplay());
    }
}

TEST_F(NativeAdTest, APageGoneWhenItsAdArrivesIsLeftAlone) {
    // The ad is delayed by 1, which leaves time to end the page before the ad arrives.
    ads->script(Format::Native, Outcome::nativeAd(fullAssets("Late"), 1));
    auto manager = VEXNativeAdManager::create(AdsUtil::resultNative());
    auto page = showPage(*manager);
    // Drops the page's token but keeps its container and the page object. The result therefore
    // depends on the token alone, and the raw pointer in the callback stays valid.
    page->alive.reset();
    advance(1);
    runTurns(2);
    EXPECT_EQ(page->displays, 0);
    EXPECT_TRUE(page->container->isHidden());
}

} // namespace

} // namespace foundation
