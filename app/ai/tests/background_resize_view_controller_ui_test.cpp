/*
 * Runs the placement screen inside a real navigation controller, from its first-visit guide
 * through the render to the prompt step it pushes. The open helper wires the screen to a service
 * factory and a done handler that both record into the fixture, and continueToPrompt goes on to
 * the next page. Tests then read the navigation stack, the recorded services, the done entries and
 * the analytics. Language, ads and the guide flag are shared by the whole process, so SetUp puts
 * them in a known state before each test.
 */
#include "support/ProgramConfig.h"
#include "support/SnapshotFile.h"

#include <ai/Interfaces.h>
#include <ai/background/AIBackgroundAspectRatioView.h>
#include <ai/background/AIBackgroundPromptEditPresent.h>
#include <ai/background/AIBackgroundPromptEditViewController.h>
#include <ai/background/AIBackgroundResizeMaskView.h>
#include <ai/background/AIBackgroundResizeView.h>
#include <ai/background/AIBackgroundResizeViewController.h>

#include <help/AvatarLoadingAnimation.h>

#include <foundation/AIBGPV.h>
#include <foundation/AspectSettingItemView.h>
#include <foundation/BaseNavigationController.h>
#include <foundation/Interfaces.h>
#include <foundation/LanguageUtil.h>
#include <foundation/StatusConfig.h>

#include <services/Ads.h>
#include <services/RecordingAds.h>

#include <testkit/RecordedAnalytics.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/Label.h>
#include <ui/ProgressHUD.h>
#include <ui/ViewController.h>

#include <gfx/Image.h>

#include <core/UserDefaults.h>

#include <RecordingAIBackgroundServices.h>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ai {
namespace {

// Created before any test runs; the fixture's language defaults file lies inside it.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

using Screen = AIBackgroundResizeViewController;
using Strings = std::vector<std::string>;
using Recording = aiservices::testsupport::RecordingAIBackgroundServices;

// An opaque image of one colour, with four bytes for each pixel: 300 × 400 takes 480,000 bytes.
std::shared_ptr<gfx::Image> solid(int width, int height) {
    std::vector<std::uint8_t> pixels;
    for (int i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {230, 120, 20, 255});
    return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, width, height, pixels, 0, true);
}

class PlacementScreenTest : public testkit::ScreenTest {
protected:
    // At scale 1 a point is a pixel. The screen is 390 wide, so the taps at x = 195 fall on its
    // middle.
    PlacementScreenTest() : ScreenTest({390, 844}, 1.0) {}

    void SetUp() override {
        testing::programReachability();
        foundation::registerInterfaces();
        registerInterfaces();
        ads->setDefaultOutcome(services::RecordingAds::Format::Banner,
                               services::RecordingAds::Outcome::filled());
        services::Ads::setShared(ads);
        // The language is stored, then the store is handed over, then the reset follows, so that
        // titles do not depend on the machine's own settings.
        m_languageDefaults.setString("kUserLanguage", "en");
        foundation::LanguageUtil::setUserDefaults(&m_languageDefaults);
        foundation::LanguageUtil::reset();
        // Without this the flag left by an earlier test would hide the guide, and each test is to
        // start as a first visit.
        core::UserDefaults::standard().removeObject(
            foundation::StatusConfig::kHasShowAiBackgroundResizeGuide);
    }

    void TearDown() override {
        // The fixture's references go first, then an empty controller takes the window, and settle
        // lets the old pages finish while the ads and the language store are still in place.
        screen.reset();
        navigation.reset();
        present(ui::make<ui::ViewController>());
        ui::ProgressHUD::dismiss();
        settle();
        // The store is a member and dies with the fixture, so the shared pointer to it has to be
        // cleared here.
        foundation::LanguageUtil::setUserDefaults(nullptr);
        foundation::LanguageUtil::reset();
        services::Ads::setShared(nullptr);
    }

    // The screen on a 300 × 400 photo, pushed over a first screen.
    void open(std::shared_ptr<gfx::Image> image = solid(300, 400)) {
        foundation::AIBGPV::resetPageViews();
        screen = ui::make<Screen>();
        screen->image = std::move(image);
        // Each call adds a service to the list, so its size tells how many times the screen asked
        // for one, and its order which prompt step got which.
        screen->makeService = [this] {
            auto made = std::make_shared<Recording>();
            services.push_back(made);
            return made;
        };
        // Only the address of the calling screen is kept. It serves for comparison and must not be
        // followed once the screen is gone.
        screen->doneHandler = [this](ui::ViewController& from, std::optional<Strings> urls,
                                     std::optional<std::string> prompt, std::optional<std::string> path,
                                     std::shared_ptr<gfx::Image> image, std::optional<std::string> ratio) {
            done.push_back({&from, std::move(urls), std::move(prompt), std::move(path), std::move(image),
                            std::move(ratio)});
        };
        // The first screen is at the bottom of the stack, the placement screen above it and the
        // prompt step third.
        navigation = ui::make<foundation::BaseNavigationController>(ui::make<ui::ViewController>());
        present(navigation);
        runTurns(2);
        navigation->pushViewController(screen, false);
        settle();
    }

    // Continue, and the render's completion.
    std::shared_ptr<AIBackgroundPromptEditViewController> continueToPrompt() {
        // The first visit's guide takes the first tap.
        if (!screen->blackMaskView->isHidden())
            tap({195, 700});
        tap(*screen->generateButton);
        // An EXPECT, as ASSERT cannot be used in a function that returns a value. If nothing is
        // pushed, the cast below fails and gives null, so callers assert on the result before
        // using it.
        EXPECT_TRUE(runUntil([&] { return navigation->viewControllers().back() != screen; }, 10));
        settle();
        return std::dynamic_pointer_cast<AIBackgroundPromptEditViewController>(
            navigation->viewControllers().back());
    }

    struct Done {
        ui::ViewController* screen;
        std::optional<Strings> urls;
        std::optional<std::string> prompt;
        std::optional<std::string> path;
        std::shared_ptr<gfx::Image> image;
        std::optional<std::string> ratio;
    };
    std::shared_ptr<services::RecordingAds> ads{std::make_shared<services::RecordingAds>()};
    testkit::RecordedAnalytics analytics;
    std::shared_ptr<foundation::BaseNavigationController> navigation;
    std::shared_ptr<Screen> screen;
    std::vector<std::shared_ptr<Recording>> services;
    std::vector<Done> done;

private:
    core::UserDefaults m_languageDefaults{s_home / "LanguageDefaults.json"};
};

TEST_F(PlacementScreenTest, TheGuideShowsOnTheFirstVisitOnlyAndATapHidesIt) {
    open();
    EXPECT_EQ(screen->titleLabel->text(), foundation::LanguageUtil::stringWithKey("text_resize"));
    EXPECT_EQ(screen->guideLabel->text(), foundation::LanguageUtil::stringWithKey("guid_ai_bg_resize"));
    // The line above would also hold if the lookup handed back the bare key; this one rules that
    // out.
    EXPECT_NE(screen->guideLabel->text(), "guid_ai_bg_resize");
    EXPECT_FALSE(screen->guideContainerView->isHidden());
    EXPECT_FALSE(screen->blackMaskView->isHidden());
    snapshot(testing::snapshotFile("ai_background_placement_guide"));

    // Left without a tap: the next visit has no guide.
    navigation->popViewController(false);
    settle();
    open();
    // No tap was made in the first visit, so the flag must have been stored when the guide was
    // shown and not when it was dismissed.
    EXPECT_TRUE(screen->guideContainerView->isHidden());
    EXPECT_TRUE(screen->blackMaskView->isHidden());

    // Takes the visit back, so that the guide returns for the part of the test that taps it away.
    core::UserDefaults::standard().removeObject(foundation::StatusConfig::kHasShowAiBackgroundResizeGuide);
    navigation->popViewController(false);
    settle();
    open();
    ASSERT_FALSE(screen->guideContainerView->isHidden());
    tap({195, 700});
    EXPECT_TRUE(screen->guideContainerView->isHidden());
    EXPECT_TRUE(screen->blackMaskView->isHidden());
    settle();
    snapshot(testing::snapshotFile("ai_background_placement"));
}

TEST_F(PlacementScreenTest, EveryAppearanceLogsTheCropPage) {
    open();
    auto page = continueToPrompt();
    ASSERT_TRUE(page);
    // The reset does not touch events already recorded, so the list below still begins with the
    // first two pages.
    foundation::AIBGPV::resetPageViews();
    navigation->popViewController(false);
    settle();
    std::vector<std::string> contents;
    for (const auto& event : analytics.events()) {
        auto content = event.parameters.find("Content");
        // Events of other names, and page views without a text value under "Content", are passed
        // over.
        if (event.name == "AI_BGPV" && content != event.parameters.end() && content->second.asString())
            contents.push_back(*content->second.asString());
    }
    // One entry for the opening, one for the prompt step and one for coming back to the screen.
    EXPECT_EQ(contents, (Strings{"CropPage", "PromptPage", "CropPage"}));
}

TEST_F(PlacementScreenTest, ContinueShowsTheLoadingInTheButtonUntilTheRenderCompletes) {
    open();
    const std::string title = foundation::LanguageUtil::stringWithKey("guide_continue");
    EXPECT_EQ(screen->generateButton->title(ui::ControlState::Normal).value_or(""), title);
    // No run loop turn follows before the checks, so the loading state has to be in place by the
    // time generate returns.
    screen->generate();
    const auto& loading = screen->loadingView();
    EXPECT_EQ(loading->superview(), screen->generateButton.get());
    EXPECT_EQ(loading->bounds().size, (gfx::Size{50, 50}));
    // The loading view lies inside the button, so its centre is compared with the button's bounds
    // and not with its frame.
    EXPECT_EQ(loading->center(), screen->generateButton->bounds().center());
    EXPECT_FALSE(screen->generateButton->isUserInteractionEnabled());
    EXPECT_EQ(screen->generateButton->title(ui::ControlState::Normal).value_or(""), "");
    // A second tap meanwhile starts nothing.
    tap(*screen->generateButton);

    ASSERT_TRUE(runUntil([&] { return navigation->viewControllers().back() != screen; }, 10));
    // The button is given back once the render is over, so a user who returns to this screen can
    // continue again.
    EXPECT_EQ(loading->superview(), nullptr);
    EXPECT_TRUE(screen->generateButton->isUserInteractionEnabled());
    EXPECT_EQ(screen->generateButton->title(ui::ControlState::Normal).value_or(""), title);
    settle();
    EXPECT_EQ(navigation->viewControllers().size(), 3u) << "one prompt step";
    EXPECT_EQ(services.size(), 1u);
}

TEST_F(PlacementScreenTest, AFailedRenderPushesNothing) {
    // With no photo the render completes without an image, which is the failure this test needs.
    open(nullptr);
    screen->generate();
    // There is no event to wait for when nothing is to happen, so a few turns give a wrong push
    // the time to show.
    runTurns(3);
    EXPECT_EQ(navigation->viewControllers().back(), screen);
    EXPECT_EQ(screen->loadingView()->superview(), nullptr);
    EXPECT_TRUE(screen->generateButton->isUserInteractionEnabled());
    EXPECT_EQ(screen->generateButton->title(ui::ControlState::Normal).value_or(""),
              foundation::LanguageUtil::stringWithKey("guide_continue"));
    // The service is asked for only once there is a rendering to pass on.
    EXPECT_TRUE(services.empty());
}

TEST_F(PlacementScreenTest, ThePromptStepGetsTheRenderingTheRatioAndANewServiceEachTime) {
    open();
    auto page = continueToPrompt();
    ASSERT_TRUE(page);
    auto presenter = std::dynamic_pointer_cast<AIBackgroundPromptEditPresent>(page->present);
    ASSERT_TRUE(presenter);
    EXPECT_EQ(presenter->ratio(), "Original");
    ASSERT_TRUE(presenter->originalImage());
    // A 300 × 400 photo keeps its own ratio: the rendering is 600 × 800.
    EXPECT_EQ(presenter->originalImage()->pixelWidth(), 600);
    // The longer side becomes 800 and the other follows the ratio: 800 × 300 / 400 = 600.
    EXPECT_EQ(presenter->originalImage()->pixelHeight(), 800);
    // Neither a stored path nor prompts exist yet, so the step starts as a first generation.
    EXPECT_FALSE(presenter->originalImagePath());
    EXPECT_FALSE(presenter->prompts());
    ASSERT_EQ(services.size(), 1u);
    EXPECT_EQ(presenter->service(), services[0]);

    // The step's results go to the done handler; the step stays.
    ASSERT_TRUE(page->complete);
    EXPECT_FALSE(page->complete({"u1", "u2"}, "a beach", "up/r.png"));
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].screen, screen.get());
    EXPECT_EQ(done[0].urls, (Strings{"u1", "u2"}));
    EXPECT_EQ(done[0].prompt, std::optional<std::string>("a beach"));
    EXPECT_EQ(done[0].path, std::optional<std::string>("up/r.png"));
    EXPECT_EQ(done[0].image, presenter->originalImage());
    // The same item reads differently in two places: the presenter is given "Original", the done
    // handler no ratio at all.
    EXPECT_FALSE(done[0].ratio) << "the original item has no title key";

    // Back, a preset, continue again: a new presenter with a new service and the preset's key.
    navigation->popViewController(false);
    settle();
    const auto& items = screen->aspectRatioView->itemViews();
    ASSERT_GE(items.size(), 2u);
    // Runs the item's own action with the item as sender, as a tap on it would. Item 0 is the
    // original ratio, so 1 is the first preset.
    items[1]->action(*items[1]);
    const auto key = items[1]->setting()->titleKey;
    ASSERT_TRUE(key);
    auto second = continueToPrompt();
    ASSERT_TRUE(second);
    auto secondPresenter = std::dynamic_pointer_cast<AIBackgroundPromptEditPresent>(second->present);
    ASSERT_TRUE(secondPresenter);
    // The first presenter is still held by this test, so the second cannot have been given its
    // address by chance.
    EXPECT_NE(secondPresenter, presenter);
    ASSERT_EQ(services.size(), 2u);
    EXPECT_EQ(secondPresenter->service(), services[1]);
    EXPECT_EQ(secondPresenter->ratio(), *key);
    second->complete({"v"}, "p", "q");
    ASSERT_EQ(done.size(), 2u);
    EXPECT_EQ(done[1].ratio, key);

    // Once the screen is gone, nothing runs.
    auto keep = second;
    // The prompt page stays referenced by the test while its screen goes away, so its complete
    // handler can still be called afterwards.
    std::weak_ptr<Screen> weak = screen;
    // Only the first screen stays on the stack. With the fixture's reference dropped too, the
    // screen expires unless the prompt page's handler holds it.
    navigation->setViewControllers({navigation->viewControllers().front()}, false);
    screen.reset();
    settle();
    ASSERT_TRUE(weak.expired());
    // The handler finds its screen gone and returns false without reaching the done handler, so
    // the count stays at two.
    EXPECT_FALSE(keep->complete({"w"}, "p", "q"));
    EXPECT_EQ(done.size(), 2u);
}

} // namespace
} // namespace ai
