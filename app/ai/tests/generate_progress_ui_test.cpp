/*
 * Drives the waiting page that covers a parent's view while a picture is generated, and checks its
 * texts, its two callbacks, its banner and how it leaves. Page::show adds the page as a child of
 * the parent, reports the ad stage before it returns, and gives back null when there is no
 * network. The fixture installs recording ads and its own language defaults as shared state, so
 * TearDown has to take both back. The tests step the texts by moving time forward with advance.
 */
#include "support/ProgramConfig.h"
#include "support/SnapshotFile.h"

#include <ai/Interfaces.h>
#include <ai/shared/AIGenerateProgressViewController.h>

#include <foundation/BaseNavigationController.h>
#include <foundation/LanguageUtil.h>

#include <services/Ads.h>
#include <services/BannerContainerView.h>
#include <services/RecordingAds.h>

#include <testkit/MissingGlyphs.h>
#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/ProgressHUD.h>
#include <ui/ScreenEdgePanGestureRecognizer.h>
#include <ui/ViewController.h>

#include <gfx/Image.h>

#include <core/UserDefaults.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ai {
namespace {

const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

using Page = AIGenerateProgressViewController;

class GenerateProgressTest : public testkit::ScreenTest {
protected:
    GenerateProgressTest() : ScreenTest({390, 844}, 1.0) {}

    void SetUp() override {
        testing::programReachability();
        registerInterfaces();
        // Banner requests are filled unless a test says otherwise; the banner test counts on this
        // to find one banner view in the container.
        ads->setDefaultOutcome(services::RecordingAds::Format::Banner,
                               services::RecordingAds::Outcome::filled());
        services::Ads::setShared(ads);
        m_languageDefaults.setString("kUserLanguage", "en");
        // This hands over a pointer to a fixture member, so TearDown has to clear it before the
        // fixture is destroyed.
        foundation::LanguageUtil::setUserDefaults(&m_languageDefaults);
        foundation::LanguageUtil::reset();
        parent = ui::make<ui::ViewController>();
        present(parent);
        // Something of the parent's own under the page.
        parent->view()->addSubview(ui::make<ui::View>(gfx::Rect{0, 0, 10, 10}));
    }

    void TearDown() override {
        // The window lets go of the pages before it goes.
        parent.reset();
        present(ui::make<ui::ViewController>());
        ui::ProgressHUD::dismiss();
        settle();
        testing::setReachable(true);
        foundation::LanguageUtil::setUserDefaults(nullptr);
        foundation::LanguageUtil::reset();
        services::Ads::setShared(nullptr);
    }

    std::shared_ptr<Page> show(std::optional<std::vector<std::string>> messages = std::nullopt) {
        // A missing list and an empty one differ: nullopt leaves the page its default texts, while
        // an empty list leaves it with no text. The result is null when the network is off.
        auto page = Page::show(
            *parent, photo, std::move(messages), [this] { ++adFinishedCount; }, [this] { ++cancelCount; });
        runTurns();
        return page;
    }

    // The page counts as shown when its view is under the parent's view and the page is also among
    // the parent's children. Either one left behind would mean a half-finished exit, so tests of
    // leaving also look at page->parent() and the subview count.
    bool isShown(const Page& page) const {
        const auto& subviews = parent->view()->subviews();
        const auto& children = parent->children();
        return std::find(subviews.begin(), subviews.end(), page.viewIfLoaded()) != subviews.end() &&
               std::any_of(children.begin(), children.end(),
                           [&](const auto& child) { return child.get() == &page; });
    }

    static std::string text(const Page& page) {
        // The marker keeps a missing label apart from an empty one, which matters for the empty
        // list case, where the expected text is "".
        return page.messageLabel ? page.messageLabel->text() : "<none>";
    }

    // Builds the pixel buffer with four bytes a pixel and full alpha, so the 300 by 400 photo
    // takes 480000 bytes.
    static std::shared_ptr<gfx::Image> solid(int width, int height, std::uint8_t red, std::uint8_t green,
                                             std::uint8_t blue) {
        std::vector<std::uint8_t> pixels;
        for (int i = 0; i < width * height; ++i)
            pixels.insert(pixels.end(), {red, green, blue, 255});
        return gfx::Image::fromPixels(gfx::Image::Format::RGBA8, width, height, pixels, 0, true);
    }

    std::shared_ptr<services::RecordingAds> ads{std::make_shared<services::RecordingAds>()};
    std::shared_ptr<ui::ViewController> parent;
    // The Snapshot test looks for this same colour, 30, 140, 220, in the middle of the image view.
    std::shared_ptr<gfx::Image> photo{solid(300, 400, 30, 140, 220)};
    int adFinishedCount{0};
    int cancelCount{0};

private:
    // The file lies in the temporary home folder, which is a namespace constant and so outlives
    // each fixture.
    core::UserDefaults m_languageDefaults{s_home / "LanguageDefaults.json"};
};

TEST_F(GenerateProgressTest, DefaultTextsChangeAtZeroTwoAndFourSecondsAndTheThirdStays) {
    using foundation::LanguageUtil;
    // The first two texts have a space before the emoji, the third has none; the comparison is
    // exact, so this has to match the page.
    const std::vector<std::string> expected{
        LanguageUtil::stringWithKey("ai_bg_loading_desc1") + " \xF0\x9F\x98\x8D",
        LanguageUtil::stringWithKey("ai_bg_loading_desc2") + " \xF0\x9F\x8E\x89",
        LanguageUtil::stringWithKey("cartoon_loading_desc3") + "\xF0\x9F\x8E\x81",
    };
    ASSERT_NE(LanguageUtil::stringWithKey("ai_bg_loading_desc1"), "ai_bg_loading_desc1")
        << "a string of its own";
    EXPECT_EQ(Page::defaultMessages(), expected);

    auto page = show();
    ASSERT_TRUE(page);
    // Each text's emoji draws.
    const auto drawn = [&] { return testkit::textsWithMissingGlyphs(*page->view()); };
    EXPECT_EQ(text(*page), expected[0]);
    EXPECT_EQ(drawn(), std::vector<std::string>{});
    // Stopping at 1.9 s and then adding 0.1 s pins the change to the 2 s mark; the same pair of
    // steps below pins the next one to 4 s.
    advance(1.9);
    EXPECT_EQ(text(*page), expected[0]);
    advance(0.1);
    EXPECT_EQ(text(*page), expected[1]);
    EXPECT_EQ(drawn(), std::vector<std::string>{});
    advance(1.9);
    EXPECT_EQ(text(*page), expected[1]);
    advance(0.1);
    EXPECT_EQ(text(*page), expected[2]);
    EXPECT_EQ(drawn(), std::vector<std::string>{});
    // This brings the clock to 14 s, far beyond the moment a fourth step would have been due.
    advance(10);
    EXPECT_EQ(text(*page), expected[2]) << "the rotation does not wrap around";
}

TEST_F(GenerateProgressTest, GivenListsReplaceTheDefaults) {
    struct Case {
        const char* name;
        std::vector<std::string> messages;
        std::vector<std::string> at0s2s4s;
    };
    const std::vector<Case> cases{
        {"empty list: no text at all", {}, {"", "", ""}},
        {"one text", {"only"}, {"only", "only", "only"}},
        {"two texts", {"first", "second"}, {"first", "second", "second"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = show(c.messages);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->messages, c.messages);
        // Each text is read before time moves, so the reads fall at 0, 2 and 4 s. With two texts
        // the second one is therefore expected twice.
        for (const auto& want : c.at0s2s4s) {
            EXPECT_EQ(text(*page), want);
            advance(2);
        }
        // The next case uses the same parent, so this page has to go first.
        page->leave();
    }
}

TEST_F(GenerateProgressTest, ReportsTheAdStageOnceBeforeShowReturnsWithThePageUp) {
    std::shared_ptr<Page> returned;
    bool upWhenReported = false;
    int reports = 0;
    returned = Page::show(*parent, photo, std::nullopt,
                          [&] {
                              ++reports;
                              // The variable is captured by reference and assigned when show
                              // returns, so a null here proves that the callback ran inside the
                              // call.
                              EXPECT_FALSE(returned) << "show has not returned yet";
                              upWhenReported = parent->children().size() == 1;
                          },
                          {});
    ASSERT_TRUE(returned);
    EXPECT_EQ(reports, 1);
    EXPECT_TRUE(upWhenReported);
    // The page is a child of the parent and not a presented controller, which is why leaving means
    // removing it from the parent.
    EXPECT_FALSE(returned->isPresented);
    // Six seconds take the page past both text changes, and neither may report the ad stage again.
    advance(6);
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(returned->view()->frame(), parent->view()->bounds());
    EXPECT_EQ(returned->imageView->image(), photo);
}

TEST_F(GenerateProgressTest, BackCancelsFirstThenThePageIsGone) {
    bool shownAtCancel = false;
    std::shared_ptr<Page> page;
    // The ad callback is left empty, which show has to accept. The cancel callback captures page
    // by reference; a copy of the shared pointer would keep the page alive and spoil the expiry
    // check below.
    page = Page::show(*parent, photo, std::nullopt, {}, [&] { shownAtCancel = page && isShown(*page); });
    runTurns();
    ASSERT_TRUE(page && isShown(*page));
    auto* back = dynamic_cast<ui::Button*>(page->view()->viewWithAccessibilityIdentifier("back"));
    ASSERT_TRUE(back);
    tap(*back);
    EXPECT_TRUE(shownAtCancel) << "cancel runs before the page leaves";
    EXPECT_FALSE(isShown(*page));
    EXPECT_FALSE(page->parent());
    EXPECT_EQ(parent->view()->subviews().size(), 1u) << "the parent's own view stays";
    std::weak_ptr<Page> weak = page;
    page.reset();
    EXPECT_TRUE(weak.expired()) << "nothing else holds the page";
}

TEST_F(GenerateProgressTest, APageReleasedWithAStepPendingIsNotTouched) {
    auto page = show(std::vector<std::string>{"first", "second"});
    ASSERT_TRUE(page);
    // The label is held on its own so that its text can still be read once the page is gone.
    auto label = page->messageLabel;
    page->leave();
    std::weak_ptr<Page> weak = page;
    page.reset();
    ASSERT_TRUE(weak.expired());
    // The second text would be due now. The label must keep the first one, as the page that would
    // change it no longer exists.
    advance(2);
    EXPECT_EQ(label->text(), "first");
}

TEST_F(GenerateProgressTest, OfflineShowsTheToastAndNoPage) {
    testing::setReachable(false);
    auto page = show();
    EXPECT_FALSE(page);
    EXPECT_EQ(adFinishedCount, 0);
    EXPECT_TRUE(parent->children().empty());
    // The one remaining subview is the small view that SetUp put under the parent.
    EXPECT_EQ(parent->view()->subviews().size(), 1u);
    auto hud = ui::ProgressHUD::current();
    ASSERT_TRUE(ui::ProgressHUD::isVisible() && hud);
    EXPECT_EQ(hud->status(), foundation::LanguageUtil::stringWithKey("network_unavailable_topic"));
}

TEST_F(GenerateProgressTest, RefusesTheEdgeSwipePop) {
    auto navigation = ui::make<foundation::BaseNavigationController>(ui::make<ui::ViewController>());
    present(navigation);
    auto page = ui::make<Page>();
    navigation->pushViewController(page, false);
    runTurns(2);
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    // The gesture's delegate is asked directly first; the drag from the left edge then checks the
    // same refusal with real touches.
    EXPECT_FALSE(navigation->gestureRecognizerShouldBegin(*navigation->interactivePopGestureRecognizer()));
    drag({1, 400}, {330, 400}, 12, 0.3);
    settle();
    EXPECT_EQ(navigation->viewControllers().size(), 2u);
}

TEST_F(GenerateProgressTest, TheBannerShowsAtTheBottomAndGoesWithThePage) {
    auto page = show();
    ASSERT_TRUE(page);
    runTurns(2);
    // Holding the container past the page's life lets the last check see that its banner views
    // were let go.
    auto container = std::dynamic_pointer_cast<services::BannerContainerView>(page->adBannerView());
    ASSERT_TRUE(container);
    ASSERT_TRUE(page->adBannerBottom());
    EXPECT_FALSE(container->isHidden());
    EXPECT_DOUBLE_EQ(page->adBannerBottom()->constant(), 0);
    EXPECT_DOUBLE_EQ(container->frame().maxY(), page->view()->bounds().height());
    EXPECT_EQ(container->bannerViews().size(), 1u);

    page->leave();
    page.reset();
    EXPECT_TRUE(container->bannerViews().empty()) << "released with the page";
}

TEST_F(GenerateProgressTest, Snapshot) {
    auto page = show();
    ASSERT_TRUE(page);
    runTurns(2);
    auto image = snapshot();
    ASSERT_TRUE(image);
    // The source photo sits in the middle of the page.
    const auto imageFrame = page->imageView->convert(page->imageView->bounds(), nullptr);
    // The image view's bounds are converted first, because the pixel is looked up in the
    // snapshot's coordinates and not in the view's own.
    EXPECT_TRUE(pixelNear(*image, imageFrame.midX(), imageFrame.midY(), {30, 140, 220, 255}));
    EXPECT_TRUE(snapshot(testing::snapshotFile("generate_progress")));
}

} // namespace
} // namespace ai
