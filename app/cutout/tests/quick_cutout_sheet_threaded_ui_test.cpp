// The quick cutout sheet over a host screen: the segmentation's answer, the end animation, the picker's
// interstitial, cancelling, a failed segmentation and the backdrop.
#include "support/AutoCutoutFixture.h"
#include "support/CutoutScreenFixture.h"

#include <cutout/CoreMLManager.h>
#include <cutout/Interfaces.h>
#include <cutout/SimplifyAICutoutViewController.h>

#include <foundation/ads/GADManager.h>
#include <foundation/ads/UnitID.h>

#include <services/AdError.h>
#include <services/Ads.h>
#include <services/RecordingAds.h>

#include <ui/ImageView.h>

#include <algorithm>

namespace cutout {
namespace {

using namespace cutout::screentest;

// Created once for the whole program run, so the tests here share one home folder and can see what
// earlier ones left in it.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

// One call of the sheet's complete callback.
struct Delivery {
    std::shared_ptr<gfx::Image> cutout;
    std::shared_ptr<gfx::Image> mask;
};

class QuickSheetTest : public testkit::ScreenTest {
protected:
    QuickSheetTest() {
        // The recording ads are installed before the GADManager is created, so the manager never
        // starts with other ads in place. The members already exist at this point, as their
        // initialisers run before this body.
        programReachability();
        registerInterfaces();
        services::Ads::setShared(ads);
        foundation::GADManager::setShared(foundation::GADManager::create());
        host = ui::make<foundation::BaseController>();
        present(host);
    }
    ~QuickSheetTest() override {
        // Work still waiting gets its turns while the shared objects and the fixture's members
        // exist. The shared objects are then cleared in the reverse order of their installation.
        runTurns(3);
        foundation::GADManager::setShared(nullptr);
        services::Ads::setShared(nullptr);
    }

    // The sheet laid over the host as the picker does, cutting `picture`.
    std::shared_ptr<SimplifyAICutoutViewController> openSheet(std::shared_ptr<gfx::Image> picture) {
        // The callback captures the fixture, so each delivery of any sheet lands in the one
        // deliveries list. The picture is set before the view is first asked for, and it may be
        // null: the sheet then opens without requesting a mask.
        auto sheet = ui::make<SimplifyAICutoutViewController>();
        sheet->image = std::move(picture);
        sheet->complete = [this](std::shared_ptr<gfx::Image> cutout, std::shared_ptr<gfx::Image> mask) {
            deliveries.push_back({std::move(cutout), std::move(mask)});
        };
        sheet->setCoreMLManager(
            std::make_shared<CoreMLManager>(std::static_pointer_cast<PortraitMaskSource>(source)));
        sheet->view()->setFrame(host->view()->bounds());
        host->view()->addSubview(sheet->view());
        host->addChild(sheet);
        runTurns(2);
        return sheet;
    }

    // Answers the open request with `mask` and lets the reply reach the sheet.
    void answer(std::shared_ptr<gfx::Image> mask) {
        // answered counts the replies given so far, so this waits for a request beyond those and a
        // second call cannot answer an old one. ASSERT needs a void function and leaves only this
        // helper when it fails.
        ASSERT_TRUE(runUntil([&] { return source->requests() > answered; }));
        ASSERT_TRUE(source->answer(std::move(mask)));
        ++answered;
        source->drain();
        runTurns(2);
    }

    // Lets the end animation play out.
    void playOut() {
        // Stops at the first delivery, or after ten steps if none comes. Cancelling relies on the
        // second case: all ten steps must pass with the list still empty.
        for (int i = 0; i < 10 && deliveries.empty(); ++i)
            advance(1);
    }

    int presentations() const {
        // Counts over the whole life of the fixture, so a test with several presentations has to
        // expect a running total.
        const auto operations = ads->operations();
        return int(std::count(operations.begin(), operations.end(), "present"));
    }

    // Makes the picker's interstitial ready.
    void loadPickerInterstitial() {
        // The outcome is set before anything is loaded, so that the load below is filled and
        // isReady() can turn true.
        ads->setDefaultOutcome(services::RecordingAds::Format::Interstitial,
                               services::RecordingAds::Outcome::filled());
        // The start-up path gives each interstitial unit its manager (there is no remote configuration);
        // later calls load one more ad into it.
        auto& manager = foundation::GADManager::shared();
        const auto unit = foundation::UnitID::pickerInterstitial();
        if (manager.cacheMap().empty())
            foundation::GADManager::start(true);
        else
            manager.load(unit, {});
        ASSERT_TRUE(runUntil([&] { return manager.isReady(unit); }));
    }

    std::shared_ptr<HeldMaskSource> source{std::make_shared<HeldMaskSource>()};
    std::size_t answered{0};
    std::shared_ptr<services::RecordingAds> ads{std::make_shared<services::RecordingAds>()};
    testkit::RecordedAnalytics analytics;
    std::shared_ptr<foundation::BaseController> host;
    std::vector<Delivery> deliveries;
};

TEST_F(QuickSheetTest, AMaskGivesTheTrimmedCutOutAfterTheEndAnimation) {
    auto sheet = openSheet(photo({400, 300}, gfx::Color::rgb(1, 0, 0), gfx::Color::rgb(0, 0, 1), 1));
    ASSERT_TRUE(sheet->containerView());
    ASSERT_TRUE(sheet->imageView());
    EXPECT_EQ(sheet->imageView()->image(), sheet->image);
    // Columns 100 up to but not including 250 are kept, so the trimmed cut-out is 250 - 100 = 150
    // wide, and its height stays 300.
    const auto mask = columnsMask(400, 300, 100, 250);
    answer(mask);
    // The reply has reached the sheet by now, but the delivery has to wait for the end animation.
    EXPECT_TRUE(deliveries.empty());
    playOut();
    ASSERT_EQ(deliveries.size(), 1u);
    ASSERT_TRUE(deliveries[0].cutout);
    EXPECT_EQ(deliveries[0].cutout->pixelWidth(), 150);
    EXPECT_EQ(deliveries[0].cutout->pixelHeight(), 300);
    // The very mask object that was answered is handed on, not one trimmed like the cut-out.
    EXPECT_EQ(deliveries[0].mask, mask);
    EXPECT_EQ(presentations(), 0);
}

TEST_F(QuickSheetTest, CancellingBeforeTheReplyDeliversNothing) {
    auto sheet = openSheet(photo({400, 300}, gfx::Color::rgb(1, 0, 0), gfx::Color::rgb(0, 0, 1), 1));
    sheet->cancelAiCutout();
    EXPECT_EQ(sheet->view()->superview(), nullptr);
    EXPECT_EQ(sheet->parent(), nullptr);
    // The test gives up its own reference too, so the late reply arrives at a sheet that is out of
    // the view tree. The request itself stays open in the source, which is why answer() still
    // finds one to reply to.
    sheet.reset();
    answer(columnsMask(400, 300, 0, 400));
    playOut();
    EXPECT_TRUE(deliveries.empty());
    EXPECT_EQ(presentations(), 0);
}

TEST_F(QuickSheetTest, NoMaskGivesThePhotoAndOneFailureEvent) {
    auto picture = photo({400, 300}, gfx::Color::rgb(1, 0, 0), gfx::Color::rgb(0, 0, 1), 1);
    auto sheet = openSheet(picture);
    // Drops what opening the sheet has tracked, so the count below covers the reply alone.
    analytics.take();
    answer(nullptr);
    playOut();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].mask, nullptr);
    ASSERT_TRUE(deliveries[0].cutout);
    // Without a mask nothing is trimmed: the cut-out has the full size of the photo.
    EXPECT_EQ(deliveries[0].cutout->size(), picture->size());
    const auto events = analytics.takeParameter("Content");
    EXPECT_EQ(std::count(events.begin(), events.end(),
                         std::pair<std::string, std::string>{"AICutOut_Fail", "Empty"}),
              1);
}

TEST_F(QuickSheetTest, AReadyInterstitialShowsFirstUnlessItWillNotPresent) {
    loadPickerInterstitial();
    // With no picture there is no segmentation to wait for, and finish() can be called directly
    // with a ready cut-out.
    auto sheet = openSheet(nullptr);
    const auto cut = photo({40, 30});
    // Refused at presentation: complete at once.
    ads->setCanPresentRefusal(services::AdError::noFill());
    sheet->finish(cut, nullptr);
    runTurns(3);
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].cutout, cut);

    // Shown: complete after it is dismissed.
    ads->setCanPresentRefusal(std::nullopt);
    loadPickerInterstitial();
    sheet->finish(cut, nullptr);
    // The total is 1 after two calls of finish(), so the refused attempt was not recorded as a
    // presentation.
    ASSERT_TRUE(runUntil([&] { return presentations() == 1; }));
    settle();
    // Still the single delivery from the refused attempt: the second one is held back while the ad
    // is on screen.
    EXPECT_EQ(deliveries.size(), 1u);
    ASSERT_TRUE(ads->dismissPresentedAd());
    settle();
    EXPECT_EQ(deliveries.size(), 2u);
}

TEST_F(QuickSheetTest, AStyleChangeSwitchesTheBackdrop) {
    auto sheet = openSheet(nullptr);
    window().setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Light);
    runTurns(2);
    const auto light = sheet->containerView()->backgroundColor();
    window().setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    runTurns(2);
    const auto dark = sheet->containerView()->backgroundColor();
    // Both colours must be present first, as two missing ones would say nothing about the switch.
    ASSERT_TRUE(light && dark);
    EXPECT_FALSE(light == dark);
    EXPECT_TRUE(deliveries.empty());
    EXPECT_EQ(source->requests(), 0u);
}

} // namespace
} // namespace cutout
