/*
 * Drives the result page through real pushes, taps and drags on a simulated 375 by 812 screen and
 * checks its progress ring, layout, page-view events and sharing. The fixture puts recording ad
 * and share services in the shared slots, and its show() builds a home stack with a second stack
 * presented over it, onto which the page is pushed. Tests then move time with advance(),
 * runTurns() or settle() and read the outcome from the page, the two stacks and the recorded
 * analytics. The shared services and the scheme handler outlive a single test, so the fixture
 * installs them in its constructor and clears them in its destructor.
 */
#include <photos/Interfaces.h>
#include <photos/ResultController.h>
#include <photos/ShareView.h>

#include <foundation/AIBGPV.h>
#include <foundation/BaseButton.h>
#include <foundation/CircleView.h>
#include <foundation/ColorUtilities.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/Interfaces.h>
#include <foundation/ScreenMetrics.h>

#include <services/Ads.h>
#include <services/RecordingAds.h>
#include <services/ShareService.h>

#include <ui/Application.h>
#include <ui/CollectionView.h>
#include <ui/DisplayLink.h>
#include <ui/IndexPath.h>
#include <ui/Layer.h>
#include <ui/NavigationController.h>

#include <gfx/Image.h>

#include <testkit/RecordedAnalytics.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace photos {
namespace {

using foundation::OperationEntry;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Built before main() and kept until the program ends, so the home folder is already redirected
// when the first test starts.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

std::shared_ptr<gfx::Image> picture() {
    // Four bytes for each of 8 × 8 pixels make 256 bytes, all 200, so the alpha is 200 too and the
    // picture is not fully opaque.
    std::vector<std::uint8_t> pixels(8 * 8 * 4, 200);
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, 8, 8, std::move(pixels), true);
}

// A 375-point-wide phone: the screen metrics are fixed at their first use, so every test here uses it.
class ResultControllerTest : public testkit::ScreenTest {
protected:
    ResultControllerTest() : testkit::ScreenTest({375, 812}) {
        foundation::registerInterfaces();
        registerInterfaces();
        // Member initialisers run before this body, so both recorders already exist when they are
        // made the shared services.
        services::Ads::setShared(ads);
        services::ShareService::setShared(shareService);
        foundation::EventAnalytics::removeAllFlows();
    }

    ~ResultControllerTest() override {
        // The sharing test's handler captures a local vector by reference; replacing it here keeps
        // a later open from writing to a vector that is gone. The two turns then let queued work
        // run while the recorders are still installed.
        ui::Application::shared().setSchemeHandler("instagram", {});
        runTurns(2);
        services::ShareService::setShared(nullptr);
        services::Ads::setShared(nullptr);
    }

    // The home stack as root; the page pushed on a stack presented over it.
    void show(std::optional<OperationEntry> from = std::nullopt, bool cartoon = false) {
        page = ui::make<ResultController>();
        // The origin and the cartoon flag are set before the push, because the page views are
        // expected within the two turns that follow it.
        page->from = from;
        page->isCartoon = cartoon;
        homeScreen = ui::make<ui::ViewController>();
        root = ui::make<ui::NavigationController>(homeScreen);
        root->setNavigationBarHidden(true, false);
        // A second screen on the home stack makes a return to the root visible: the stack has to
        // shrink from two controllers to one.
        root->pushViewController(ui::make<ui::ViewController>(), false);
        present(root);
        // The presented stack has a bottom screen of its own, so the page can be popped and leave
        // one controller behind.
        flow = ui::make<ui::NavigationController>(ui::make<ui::ViewController>());
        flow->setNavigationBarHidden(true, false);
        root->present(flow, false);
        settle();
        // Not settled: the ring starts with the push.
        flow->pushViewController(page, false);
        runTurns(2);
    }

    // Selects a share target by calling the selection callback directly, without a touch. The
    // type's position in ShareView::order() becomes the item index; a type missing from that list
    // would give an index one past the last item.
    void chooseTarget(SharePlatformType type) {
        const auto& order = ShareView::order();
        const auto index = int(std::find(order.begin(), order.end(), type) - order.begin());
        page->shareView()->didSelectItem(*page->shareView()->collectionView(),
                                         ui::IndexPath::forItem(index, 0));
        runTurns(2);
    }

    std::shared_ptr<services::RecordingAds> ads = std::make_shared<services::RecordingAds>();
    std::shared_ptr<services::RecordingShareService> shareService =
        std::make_shared<services::RecordingShareService>();
    testkit::RecordedAnalytics analytics;
    std::shared_ptr<ResultController> page;
    std::shared_ptr<ui::ViewController> homeScreen;
    std::shared_ptr<ui::NavigationController> root;
    std::shared_ptr<ui::NavigationController> flow;
};

TEST_F(ResultControllerTest, TheRingClimbsToNinetyFivePercentAndStops) {
    show();
    ASSERT_NE(page->displayLink(), nullptr);
    // After the two turns in show() the ring may have moved by two steps at most: 2 × 4 = 8, with
    // 4 being the largest step the loop below accepts.
    EXPECT_LE(page->saveProgress(), 8);
    double last = page->saveProgress();
    // Ninety frames of 1/60 s cover 1.5 seconds. In each one the value may not fall, jump by more
    // than 4 or pass 95, and the circle has to show the same value as a fraction, so 95 becomes
    // 0.95.
    for (int frame = 0; frame < 90; ++frame) {
        advance(1.0 / 60);
        ASSERT_GE(page->saveProgress(), last);
        ASSERT_LE(page->saveProgress() - last, 4);
        ASSERT_LE(page->saveProgress(), 95);
        EXPECT_DOUBLE_EQ(page->circleView()->progress(), page->saveProgress() / 100);
        last = page->saveProgress();
    }
    advance(5);
    EXPECT_DOUBLE_EQ(page->saveProgress(), 95);
    EXPECT_DOUBLE_EQ(page->circleView()->progress(), 0.95);
}

TEST_F(ResultControllerTest, BackAndHomeStopTheRing) {
    show();
    advance(0.2);
    // A weak pointer doesn't keep the link alive, so its expiry shows that the page let go of it
    // and that nothing else still holds it.
    std::weak_ptr<ui::DisplayLink> link = page->displayLink();
    tap(*page->backButton());
    EXPECT_EQ(page->displayLink(), nullptr);
    EXPECT_TRUE(link.expired());
    const double progress = page->saveProgress();
    // A full second passes with the value unchanged, which proves that no other timer drives the
    // ring.
    advance(1);
    EXPECT_DOUBLE_EQ(page->saveProgress(), progress);
    EXPECT_NE(flow->viewControllers().back(), page);

    show();
    advance(0.2);
    // Drops the events recorded so far, so that the comparison below sees just the click.
    analytics.take();
    tap(*page->homeButton());
    EXPECT_EQ(page->displayLink(), nullptr);
    const double atHome = page->saveProgress();
    EXPECT_EQ(analytics.takeParameter("Content"), (Pairs{{"ResultClick", "Home"}}));
    // The stack under it goes back to its root at once; the page's own stack goes with an animation.
    EXPECT_EQ(root->viewControllers(), std::vector<std::shared_ptr<ui::ViewController>>{homeScreen});
    runTurns(1);
    EXPECT_EQ(root->presentedViewController(), flow.get());
    settle();
    EXPECT_EQ(root->presentedViewController(), nullptr);
    EXPECT_DOUBLE_EQ(page->saveProgress(), atHome);
}

TEST_F(ResultControllerTest, APageThatLeavesAnotherWayIsReleasedWithItsLink) {
    show();
    advance(0.2);
    std::weak_ptr<ResultController> weak = page;
    std::weak_ptr<ui::DisplayLink> link = page->displayLink();
    // The test gives up its own reference, so the page can survive the swipe only if something
    // else, such as its display link, holds it.
    page.reset();
    // An edge swipe from the left takes the page off its stack.
    drag({2, 400}, {370, 400}, 12, 0.3);
    settle();
    EXPECT_EQ(flow->viewControllers().size(), 1u);
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(link.expired());
}

TEST_F(ResultControllerTest, TheLayoutFollowsThe375PointScreen) {
    show();
    ASSERT_EQ(foundation::screenWidth(), 375);
    const double top = foundation::safeAreaTop();
    EXPECT_EQ(page->adsView()->frame(), (gfx::Rect{16, top + 244, 343, 291}));
    EXPECT_EQ(page->navBar()->frame(), (gfx::Rect{0, top + 24, 375, 48}));
    EXPECT_EQ(page->backButton()->frame(), (gfx::Rect{16, 12, 24, 24}));
    // The right margin mirrors the left one: 375 - 16 - 24 = 335.
    EXPECT_EQ(page->homeButton()->frame(), (gfx::Rect{335, 12, 24, 24}));
    // The circle is centred on the bar both ways: (375 - 56) / 2 = 159.5 across and (48 - 56) / 2
    // = -4 down, so it sticks out by 4 points above and below.
    EXPECT_EQ(page->circleView()->frame(), (gfx::Rect{159.5, -4, 56, 56}));
    EXPECT_EQ(page->shareView()->frame(), (gfx::Rect{0, top + 142, 375, 78}));
    // No ad was displayed: the container stays hidden.
    EXPECT_TRUE(page->adsView()->isHidden());
    // The shadow follows the appearance.
    EXPECT_EQ(page->adsView()->layer()->shadowColor(), foundation::ColorUtilities::gray92());
    // No turn runs between the switch and the check, so the shadow has to change during the call
    // itself.
    page->setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    EXPECT_EQ(page->adsView()->layer()->shadowColor(), gfx::Color::clear());
}

TEST_F(ResultControllerTest, PageViewsByOrigin) {
    struct Case {
        std::optional<OperationEntry> from;
        bool cartoon;
        Pairs events;
    };
    // The cartoon flag adds an event only together with the template origin: with no origin, or
    // with enhance, it changes nothing. The pairs are compared in order, so the general page view
    // has to come first.
    const Case cases[] = {
        {std::nullopt, true, {{"PV", "ResultPage"}}},
        {OperationEntry::template_,
         true,
         {{"PV", "ResultPage"}, {"TemplatePV", "ResultPage"}, {"CartoonPV", "ResultPage"}}},
        {OperationEntry::enhance, true, {{"PV", "ResultPage"}, {"EnhancePV", "ResultPage"}}},
        {OperationEntry::aiBackgroundExpand,
         false,
         {{"PV", "ResultPage"}, {"AI_BGPV", "Expand_ResultPage"}, {"AI_ExpandPV", "ResultPage_BG"}}},
    };
    for (const auto& c : cases) {
        // Page-view state is shared by the whole program; without these resets an earlier case
        // could influence the events of the next one.
        foundation::EventAnalytics::removeAllFlows();
        foundation::TemplatePV::resetPageViews();
        foundation::CartoonPV::resetPageViews();
        foundation::EnhancePV::resetPageViews();
        foundation::AIBGPV::resetPageViews();
        foundation::AIExpandPV::resetPageViews();
        analytics.take();
        show(c.from, c.cartoon);
        EXPECT_EQ(analytics.takeParameter("Content"), c.events);
    }
}

TEST_F(ResultControllerTest, ShareTargetsGetThePictureAndItsIdentifier) {
    std::vector<std::string> opened;
    ui::Application::shared().setSchemeHandler("instagram", [&](const std::string& url) {
        opened.push_back(url);
        return true;
    });
    show();
    // Without a picture nothing is shared.
    chooseTarget(SharePlatformType::instagram);
    chooseTarget(SharePlatformType::other);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(shareService->calls().empty());

    page->image = picture();
    page->imageIdentifier = "asset-7";
    chooseTarget(SharePlatformType::instagram);
    // The opening may come later than the two turns chooseTarget() runs, hence the wait. The
    // identifier set on the page has to reappear in the address.
    ASSERT_TRUE(runUntil([&] { return !opened.empty(); }));
    EXPECT_EQ(opened, std::vector<std::string>{"instagram://library?LocalIdentifier=asset-7"});
}

} // namespace
} // namespace photos
