/*
 * Checks banner, interstitial and native ads against RecordingAds, which is set as the shared ad
 * service for each test. A test scripts the outcomes, makes the request, and then turns the host's
 * run loop so that queued callbacks can arrive. The delegates write what they hear into one Log,
 * which also records whether a callback came off the main thread or inside the call that caused
 * it. The last test looks at snapshot pixels instead of callbacks.
 */
#include "support/ScreenFixture.h"

#include <services/Ads.h>
#include <services/BannerContainerView.h>
#include <services/BannerView.h>
#include <services/FullScreenContentDelegate.h>
#include <services/FullScreenPlaceholderController.h>
#include <services/InterstitialAd.h>
#include <services/LocalAds.h>
#include <services/MediaView.h>
#include <services/NativeAd.h>
#include <services/NativeAdLoader.h>
#include <services/NativeAdView.h>
#include <services/RecordingAds.h>

#include <gfx/Image.h>

#include <core/RunLoop.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using services::AdError;
using services::RecordingAds;
using Format = RecordingAds::Format;
using Outcome = RecordingAds::Outcome;

// Writes down every callback with whether it ran on the main thread and inside the call that caused it.
struct Log {
    std::vector<std::string> entries;
    bool inCall{false};
    bool offMain{false};
    bool duringCall{false};

    void add(std::string entry) {
        // Both flags stay set once raised, so one check at the end of a test covers all the
        // callbacks before it.
        offMain = offMain || !core::RunLoop::isMainThread();
        duringCall = duringCall || inCall;
        entries.push_back(std::move(entry));
    }
    template <class Call> void call(Call&& call) {
        // Callbacks that come while inCall is set ran inside the request itself, which the tests
        // treat as an error. Turning the run loop must therefore stay outside the wrapped call.
        inCall = true;
        call();
        inCall = false;
    }
};

// Writes the banner's unit id as it reads when the callback runs, not as it was when the request
// was made. One test relies on that difference. The Log is only referred to, so it must outlive
// the delegate's callbacks.
class BannerLog : public services::BannerViewDelegate {
public:
    explicit BannerLog(Log& log) : m_log(log) {}
    void bannerViewDidReceiveAd(services::BannerView& banner) override {
        m_log.add("received " + banner.adUnitID());
    }
    void bannerViewDidFailToReceiveAd(services::BannerView& banner, const AdError& error) override {
        m_log.add("failed " + banner.adUnitID() + ": " + error.localizedDescription);
    }

private:
    Log& m_log;
};

// Records the four presentation events as short texts, so a test can compare both their order and
// their number with one list.
class PresentationLog : public services::FullScreenContentDelegate {
public:
    explicit PresentationLog(Log& log) : m_log(log) {}
    void adDidFailToPresentFullScreenContent(services::InterstitialAd&, const AdError& error) override {
        m_log.add("failed to present: " + error.localizedDescription);
    }
    void adWillPresentFullScreenContent(services::InterstitialAd&) override { m_log.add("will present"); }
    void adWillDismissFullScreenContent(services::InterstitialAd&) override { m_log.add("will dismiss"); }
    void adDidDismissFullScreenContent(services::InterstitialAd&) override { m_log.add("did dismiss"); }

private:
    Log& m_log;
};

class NativeLog : public services::NativeAdLoaderDelegate {
public:
    explicit NativeLog(Log& log) : m_log(log) {}
    void adLoaderDidReceiveNativeAd(services::NativeAdLoader&,
                                    const std::shared_ptr<services::NativeAd>& ad) override {
        // The ad is kept as well as logged, so that a test can look at its assets after the
        // callback has returned.
        ads.push_back(ad);
        m_log.add("native received");
    }
    void adLoaderDidFailToReceiveAd(services::NativeAdLoader&, const AdError& error) override {
        m_log.add("native failed: " + error.localizedDescription);
    }
    std::vector<std::shared_ptr<services::NativeAd>> ads;

private:
    Log& m_log;
};

// Makes a plain image with four bytes per pixel, all of them 200: a 4 by 3 image takes 48 bytes.
std::shared_ptr<gfx::Image> smallImage(int width, int height) {
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height,
                                  std::vector<std::uint8_t>(std::size_t(width * height * 4), 200));
}

class AdsTest : public ScreenFixture {
protected:
    void SetUp() override {
        ScreenFixture::SetUp();
        ads = std::make_shared<RecordingAds>();
        // Set before the test body runs, so that its ad requests reach the scripted service.
        services::Ads::setShared(ads);
    }
    void TearDown() override {
        // The shared service outlives a single test, so it is taken away here to keep scripts and
        // recorded calls out of the next one.
        services::Ads::setShared(nullptr);
        ScreenFixture::TearDown();
    }

    std::shared_ptr<services::InterstitialAd> loadInterstitial(const std::string& id) {
        std::shared_ptr<services::InterstitialAd> loaded;
        services::InterstitialAd::load(id, [&](std::shared_ptr<services::InterstitialAd> ad,
                                               std::optional<AdError>) { loaded = std::move(ad); });
        // The callback writes to a local variable by reference, so it has to arrive within this
        // one turn. A failed load leaves the result null, which is why the tests assert the
        // returned ad before using it.
        host->runTurns(1);
        return loaded;
    }

    std::shared_ptr<RecordingAds> ads;
    Log log;
};

TEST_F(AdsTest, EachScriptedBannerOutcomeReachesItsCallbackOnceLaterOnTheMainQueue) {
    struct Case {
        std::string name;
        Outcome outcome;
        double wait;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"filled", Outcome::filled(), 0, "received unit-1"},
        {"failed", Outcome::failed(AdError{AdError::Code::Internal, "broken"}), 0, "failed unit-1: broken"},
        {"delayed fill", Outcome::filled(3), 3, "received unit-1"},
        {"delayed failure", Outcome::failed(AdError::noFill(), 2), 2,
         "failed unit-1: Request Error: No ad to show."},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        // The member is assigned and not replaced, so references held by delegates stay valid, and
        // each case starts with no entries and lowered flags.
        log = Log{};
        auto delegate = std::make_shared<BannerLog>(log);
        auto banner = ui::make<services::BannerView>();
        banner->setAdUnitID("unit-1");
        banner->setDelegate(delegate);
        ads->script(Format::Banner, item.outcome);

        log.call([&] { banner->load(); });
        EXPECT_TRUE(log.entries.empty());
        if (item.wait > 0) {
            // Stops half a second short and then goes the rest of the way: a delay of 3 is checked
            // at 2.5 and reached at 3, a delay of 2 at 1.5 and 2.
            host->advance(item.wait - 0.5);
            EXPECT_TRUE(log.entries.empty()) << "a delayed outcome came early";
            host->advance(0.5);
        }
        // Three turns are more than one callback needs, so a second, unwanted callback would have
        // time to show up in the entries.
        host->runTurns(3);
        EXPECT_EQ(log.entries, std::vector<std::string>{item.expected});
        EXPECT_FALSE(log.duringCall);
        EXPECT_FALSE(log.offMain);
        // A scripted outcome without an error is a fill, so the same cases also tell what the
        // banner should say about itself.
        EXPECT_EQ(banner->isFilled(), item.outcome.error == std::nullopt);
    }
}

TEST_F(AdsTest, EveryBannerRequestUsesTheIdOfItsMomentAndGetsItsOwnCallback) {
    auto delegate = std::make_shared<BannerLog>(log);
    auto banner = ui::make<services::BannerView>();
    banner->setDelegate(delegate);
    // Scripted outcomes are used in request order: the failure goes to "h" and the fill to "m".
    // The third request has no script, as its empty id is expected to be refused.
    ads->script(Format::Banner, Outcome::failed(AdError::noFill()));
    ads->script(Format::Banner, Outcome::filled());
    banner->setAdUnitID("h");
    banner->load();
    banner->setAdUnitID("m");
    banner->load();
    banner->setAdUnitID("");
    banner->load();
    host->runTurns(2);

    EXPECT_EQ(ads->calls(), (std::vector<RecordingAds::Call>{
                                {"requestBanner", "h"}, {"requestBanner", "m"}, {"requestBanner", ""}}));
    // Callbacks come in request order and read the view as it is when they run (its id is empty by now).
    ASSERT_EQ(log.entries.size(), 3u);
    // The id is empty by the time this is written, so nothing stands between "failed " and the
    // colon.
    EXPECT_EQ(log.entries[0], "failed : Request Error: No ad to show.");
    EXPECT_EQ(log.entries[1], "received ");
    // rfind with position 0 can match only at the start, so this compares the beginning and leaves
    // the rest of the message open.
    EXPECT_EQ(log.entries[2].rfind("failed : Invalid Request", 0), 0u) << log.entries[2];
}

TEST_F(AdsTest, AReadyInterstitialPresentsAPlaceholderAndReportsEachEventOnce) {
    ads->script(Format::Interstitial, Outcome::filled());
    auto ad = loadInterstitial("i-result");
    ASSERT_TRUE(ad);
    auto delegate = std::make_shared<PresentationLog>(log);
    ad->setFullScreenContentDelegate(delegate);

    // canPresent returns the error that stands in the way, so an empty result means that the ad
    // can be shown.
    EXPECT_FALSE(ad->canPresent(root.get()));
    log.call([&] { ad->present(root); });
    EXPECT_TRUE(log.entries.empty());
    host->runTurns(3);
    // After the turns only the first event is there: the dismissal events have to wait until the
    // placeholder is dismissed.
    EXPECT_EQ(log.entries, std::vector<std::string>{"will present"});
    auto placeholder = ads->presentedPlaceholder();
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(root->presentedViewController(), placeholder.get());

    ASSERT_TRUE(ads->dismissPresentedAd());
    // The second call finds nothing on screen. It must not add another pair of dismissal events to
    // the list checked below.
    EXPECT_FALSE(ads->dismissPresentedAd());
    host->runTurns(5);
    EXPECT_EQ(log.entries, (std::vector<std::string>{"will present", "will dismiss", "did dismiss"}));
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_FALSE(log.duringCall);
    EXPECT_FALSE(log.offMain);

    // Shown once only.
    ASSERT_TRUE(ad->canPresent(root.get()));
    EXPECT_EQ(ad->canPresent(root.get())->code, AdError::Code::AdAlreadyUsed);
    // The second canPresent comes from present(), which asks before it shows the ad. The two
    // questions after the dismissal leave no entry, so the list ends with "dismiss".
    EXPECT_EQ(ads->operations(), (std::vector<std::string>{"loadInterstitial", "canPresent", "canPresent",
                                                           "present", "dismiss"}));
}

// Covers a refusal before the presentation and a failure after it began. In both cases the
// delegate hears one event, with no "will present" before it, and nothing is left on screen.
TEST_F(AdsTest, ARefusedOrFailedPresentationGivesOnlyTheFailedToPresentEvent) {
    struct Case {
        std::string name;
        std::function<void()> arrange;
        std::string expected;
    };
    const std::vector<Case> cases{
        {"can-present refused",
         [&] {
             ads->setCanPresentRefusal(AdError{AdError::Code::Internal, "refused"});
         },
         "failed to present: refused"},
        {"failed after it began",
         [&] {
             ads->failNextPresentation(AdError{AdError::Code::PresentationFailed, "lost"});
         },
         "failed to present: lost"},
    };
    for (const auto& item : cases) {
        SCOPED_TRACE(item.name);
        log = Log{};
        // Clears the refusal set by the first case, which would otherwise still be in force when
        // the second one presents.
        ads->setCanPresentRefusal(std::nullopt);
        ads->script(Format::Interstitial, Outcome::filled());
        auto ad = loadInterstitial("i-picker");
        ASSERT_TRUE(ad);
        auto delegate = std::make_shared<PresentationLog>(log);
        ad->setFullScreenContentDelegate(delegate);
        // Arranged only after the ad has loaded, so the scripted error meets the presentation and
        // not the load.
        item.arrange();
        log.call([&] { ad->present(root); });
        host->runTurns(4);
        EXPECT_EQ(log.entries, std::vector<std::string>{item.expected});
        EXPECT_EQ(root->presentedViewController(), nullptr);
        EXPECT_FALSE(ads->presentedPlaceholder());
        EXPECT_FALSE(log.duringCall);
    }
}

TEST_F(AdsTest, AnInterstitialNeedsAControllerInAWindow) {
    ads->script(Format::Interstitial, Outcome::filled());
    auto ad = loadInterstitial("i-result");
    ASSERT_TRUE(ad);
    auto offScreen = ui::make<ui::ViewController>();
    // The view is loaded but belongs to no window, so the missing window is what the refusal is
    // about, not a missing view.
    offScreen->loadViewIfNeeded();
    ASSERT_TRUE(ad->canPresent(offScreen.get()));
    EXPECT_EQ(ad->canPresent(offScreen.get())->code, AdError::Code::PresentationFailed);
    EXPECT_EQ(ad->canPresent(nullptr)->code, AdError::Code::PresentationFailed);
    // The refusal used nothing up.
    EXPECT_FALSE(ad->canPresent(root.get()));
}

TEST_F(AdsTest, NativeAdsCarryExactlyTheAssetsTheyHave) {
    // Body and icon are left out on purpose: the checks below expect them to stay empty instead of
    // getting a default.
    services::NativeAdAssets assets;
    assets.headline = "Headline";
    assets.callToAction = "Install";
    assets.starRating = 4.5;
    assets.store = "Store";
    assets.price = "Free";
    assets.advertiser = "Maker";
    // The ratio is given along with the image and agrees with it: 4 wide by 3 high.
    assets.mediaContent = services::MediaContent{smallImage(4, 3), 4.0 / 3.0};
    ads->script(Format::Native, Outcome::nativeAd(assets));
    ads->script(Format::Native, Outcome::failed(AdError::noFill()));

    auto delegate = std::make_shared<NativeLog>(log);
    auto loader = std::make_shared<services::NativeAdLoader>("c-result");
    loader->setDelegate(delegate);
    log.call([&] { loader->load(); });
    // Loading starts with the call itself, before the run loop has turned, and is over once the
    // outcome has been delivered.
    EXPECT_TRUE(loader->isLoading());
    host->runTurns(2);
    // The same loader can be asked again.
    log.call([&] { loader->load(); });
    host->runTurns(2);

    EXPECT_EQ(log.entries,
              (std::vector<std::string>{"native received", "native failed: Request Error: No ad to show."}));
    EXPECT_FALSE(log.duringCall);
    EXPECT_FALSE(loader->isLoading());
    // Only the first request brought an ad; the second one ended in the scripted failure.
    ASSERT_EQ(delegate->ads.size(), 1u);
    const auto& ad = *delegate->ads[0];
    EXPECT_EQ(ad.adUnitID(), "c-result");
    EXPECT_EQ(ad.headline(), "Headline");
    EXPECT_FALSE(ad.body());
    EXPECT_FALSE(ad.icon());
    EXPECT_EQ(ad.callToAction(), "Install");
    EXPECT_EQ(ad.starRating(), 4.5);
    EXPECT_EQ(ad.assets(), assets);
}

TEST_F(AdsTest, ANativeAdViewStaysHiddenUntilAnAdIsRegistered) {
    auto slot = ui::make<services::NativeAdView>(gfx::Rect{0, 500, 390, 120});
    auto media = ui::make<services::MediaView>(gfx::Rect{0, 0, 120, 120});
    slot->addSubview(media);
    slot->setMediaView(media);
    root->view()->addSubview(slot);
    EXPECT_TRUE(slot->isHidden());

    services::NativeAdAssets assets;
    assets.mediaContent = services::MediaContent{smallImage(4, 4), 1};
    auto ad = std::make_shared<services::NativeAd>("c-result", assets);
    // The test hands the media content to the media view itself, apart from registering the ad,
    // and then expects that view to show the very same image object.
    slot->mediaView()->setMediaContent(ad->mediaContent());
    slot->setNativeAd(ad);
    EXPECT_FALSE(slot->isHidden());
    EXPECT_EQ(media->image(), assets.mediaContent->mainImage);
    // Taking the ad away hides the view again, so a used slot does not stay visible without an ad.
    slot->setNativeAd(nullptr);
    EXPECT_TRUE(slot->isHidden());
}

// The colour of the point (x, y) of a snapshot, straight 0..255.
std::array<int, 4> colourAt(const gfx::Image& image, double x, double y) {
    auto drawable = image.drawable();
    // Points become pixels through the image scale. At scale 2 the point (10, 400) is row 800,
    // column 20, which starts 80 bytes into the row.
    const std::uint8_t* p = drawable->row(int(y * image.scale())) + 4 * int(x * image.scale());
    // The bytes lie in the order blue, green, red, alpha, so the first and third are swapped to
    // return red first.
    return {p[2], p[1], p[0], p[3]};
}

TEST_F(AdsTest, AnEmptyBannerContainerShowsTheScreenBeneath) {
    auto container = ui::make<services::BannerContainerView>(gfx::Rect{0, 744, 390, 50});
    root->view()->addSubview(container);
    auto banner = ui::make<services::BannerView>();
    banner->setAdUnitID("b-editing");
    // The middle of the container, which is 390 wide and 50 high.
    banner->setCenter({195, 25});
    container->addSubview(banner);
    // Nothing is scripted for this request, and the container is expected to stay empty after it.
    banner->load();
    host->runTurns(3);
    EXPECT_TRUE(container->isEmpty());
    // The container keeps its frame when empty, so what lies beneath has to show through it.
    EXPECT_EQ(container->frame(), (gfx::Rect{0, 744, 390, 50}));

    auto empty = host->snapshot();
    // Taken well above the container, which covers 744 to 794. The comparison needs a screen of
    // one colour, because the points checked are elsewhere.
    auto background = colourAt(*empty, 10, 400);
    // Two points near opposite corners and the centre, where the banner would be: 769 is 744 plus
    // half of 50.
    for (gfx::Point point : {gfx::Point{5, 746}, gfx::Point{195, 769}, gfx::Point{385, 792}})
        EXPECT_EQ(colourAt(*empty, point.x, point.y), background) << point.x << "," << point.y;

    // The same place with a filled banner does differ, so the check above can see one.
    ads->script(Format::Banner, Outcome::filled());
    banner->load();
    host->runTurns(3);
    EXPECT_FALSE(container->isEmpty());
    EXPECT_EQ(container->frame(), (gfx::Rect{0, 744, 390, 50}));
    EXPECT_NE(colourAt(*host->snapshot(), 195, 769), background);
}

} // namespace
