/*
 * Shows the failure page over a parent view controller and checks its two variants, its buttons
 * and its banner. The fixture puts a recording ad service behind the page, which fills each banner
 * request, and fixes the language to English so that texts can be compared. Each test opens the
 * page through show(), lets the run loop turn, and leaves by back() or a tapped button. Whether
 * the page is there is judged by the parent's subviews and children together.
 */
#include "support/SnapshotFile.h"

#include <ai/AIAvatarResultViewController.h>
#include <ai/Interfaces.h>

#include <foundation/LanguageUtil.h>
#include <foundation/ads/GADManager.h>

#include <services/Ads.h>
#include <services/BannerContainerView.h>
#include <services/RecordingAds.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/ViewController.h>

#include <core/UserDefaults.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ai {
namespace {

// At file scope, so that the folder exists before a fixture builds its language defaults inside
// it.
const testkit::TemporaryFolder s_home = testkit::TemporaryFolder::asHome();

class AvatarResultTest : public testkit::ScreenTest {
protected:
    void SetUp() override {
        registerInterfaces();
        ads->setDefaultOutcome(services::RecordingAds::Format::Banner,
                               services::RecordingAds::Outcome::filled());
        services::Ads::setShared(ads);
        // The language is written before reset(), so that the texts looked up afterwards are the
        // English ones, such as "Try Again".
        m_languageDefaults.setString("kUserLanguage", "en");
        foundation::LanguageUtil::setUserDefaults(&m_languageDefaults);
        foundation::LanguageUtil::reset();
        parent = ui::make<ui::ViewController>();
        present(parent);
        // Something of the parent's own under the page.
        parent->view()->addSubview(ui::make<ui::View>(gfx::Rect{0, 0, 10, 10}));
    }

    // LanguageUtil was given a pointer to a member of this fixture, so it has to let go of it
    // before the fixture is destroyed.
    void TearDown() override {
        foundation::LanguageUtil::setUserDefaults(nullptr);
        foundation::LanguageUtil::reset();
        services::Ads::setShared(nullptr);
    }

    // Needs both the view among the parent's subviews and the controller among its children, so a
    // half-removed page counts as not shown. viewIfLoaded() keeps the question itself from loading
    // a view.
    bool isShown(const AIAvatarResultViewController& page) const {
        const auto& subviews = parent->view()->subviews();
        const auto& children = parent->children();
        bool inViews = std::find(subviews.begin(), subviews.end(), page.viewIfLoaded()) != subviews.end();
        bool inChildren = std::any_of(children.begin(), children.end(),
                                      [&](const auto& child) { return child.get() == &page; });
        return inViews && inChildren;
    }

    // Finds the button by its accessibility identifier. The page must be on screen already,
    // because viewIfLoaded() is dereferenced.
    ui::Button& backButton(const AIAvatarResultViewController& page) {
        auto* back = dynamic_cast<ui::Button*>(page.viewIfLoaded()->viewWithAccessibilityIdentifier("back"));
        EXPECT_TRUE(back);
        return *back;
    }

    // Counts over the recorder's whole log; each test has a recorder of its own, so it starts at
    // zero.
    std::size_t bannerRequests() const {
        const auto calls = ads->calls();
        return std::count_if(calls.begin(), calls.end(),
                             [](const auto& call) { return call.operation == "requestBanner"; });
    }

    std::shared_ptr<services::RecordingAds> ads{std::make_shared<services::RecordingAds>()};
    std::shared_ptr<ui::ViewController> parent;

private:
    core::UserDefaults m_languageDefaults{s_home / "LanguageDefaults.json"};
};

TEST_F(AvatarResultTest, TheTwoVariantsShowTheirTextsAndPictures) {
    struct Case {
        bool showTryAgain;
        const char* message;
        const char* image;
        const char* snapshot;
    };
    const Case cases[] = {
        {false, "network_unavailable_topic", "cartoon_network_unavailable", "failure_page_network"},
        {true, "avatar_loading_failed_desc1", "ai_avatar_error", "failure_page_try_again"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.showTryAgain);
        auto page = AIAvatarResultViewController::show(*parent, c.showTryAgain, {}, {});
        runTurns(2);
        ASSERT_TRUE(page->tryButton && page->messageLabel && page->imageView.lock());
        EXPECT_TRUE(isShown(*page));
        EXPECT_EQ(parent->view()->subviews().back(), page->view()) << "topmost";
        EXPECT_EQ(page->view()->frame(), parent->view()->bounds());
        EXPECT_EQ(page->tryButton->isHidden(), !c.showTryAgain);
        EXPECT_EQ(page->tryButton->title(ui::ControlState::Normal), "Try Again");
        EXPECT_EQ(page->messageLabel->text(), foundation::LanguageUtil::stringWithKey(c.message));
        // Were the text missing and the bare key used on both sides, the comparison above would
        // still pass; this one would not.
        EXPECT_NE(page->messageLabel->text(), c.message);
        auto expected = ui::ImageAssets::named(c.image);
        ASSERT_TRUE(expected);
        EXPECT_EQ(page->imageView.lock()->image(), expected);
        ASSERT_TRUE(snapshot(testing::snapshotFile(c.snapshot)));
        // Takes the page off again, so that the next variant starts from the bare parent.
        page->back();
        runTurns(1);
    }
}

TEST_F(AvatarResultTest, EachButtonLeavesFirstThenRunsOnlyItsOwnCallbackOnce) {
    struct Case {
        const char* name;
        bool tapTryAgain;
        bool withCallbacks;
    };
    const Case cases[] = {
        {"try again", true, true},
        {"back", false, true},
        {"try again without callbacks", true, false},
        {"back without callbacks", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int tries = 0, cancels = 0;
        bool leftBeforeCallback = false;
        // Weak, so that the callbacks do not keep the page alive and the last check can see it go.
        std::weak_ptr<AIAvatarResultViewController> weakPage;
        // Makes one callback per counter. When it runs, the page must still exist but be out of
        // the parent's views and children, which is what leaving first means; a page already
        // destroyed would leave the flag false.
        auto callback = [&](int& counter) {
            return [&] {
                ++counter;
                auto page = weakPage.lock();
                leftBeforeCallback = page && !isShown(*page) && !page->parent();
            };
        };
        AIAvatarResultViewController::Action tryAgain, cancel;
        if (c.withCallbacks) {
            tryAgain = callback(tries);
            cancel = callback(cancels);
        }
        auto page = AIAvatarResultViewController::show(*parent, true, tryAgain, cancel);
        weakPage = page;
        runTurns(2);
        ASSERT_TRUE(isShown(*page));
        // The reference stays good after the reset below because the parent still holds the page.
        ui::View& button = c.tapTryAgain ? static_cast<ui::View&>(*page->tryButton) : backButton(*page);
        // From here only the parent's side keeps the page, so leaving it must also free it.
        page.reset();

        tap(button);

        EXPECT_EQ(tries, c.withCallbacks && c.tapTryAgain ? 1 : 0);
        EXPECT_EQ(cancels, c.withCallbacks && !c.tapTryAgain ? 1 : 0);
        if (c.withCallbacks) {
            EXPECT_TRUE(leftBeforeCallback);
        }
        EXPECT_EQ(parent->children().size(), 0u);
        // The one left is the small view added in SetUp.
        EXPECT_EQ(parent->view()->subviews().size(), 1u) << "only the parent's own view stays";
        EXPECT_TRUE(weakPage.expired()) << "nothing else holds the page";
    }
}

TEST_F(AvatarResultTest, TheBannerShowsAtTheBottomAndGoesWithThePage) {
    auto page = AIAvatarResultViewController::show(*parent, false, {}, {});
    runTurns(2);
    // Held by the test, so that the container can still be asked for its banners after the page is
    // gone.
    auto container = std::dynamic_pointer_cast<services::BannerContainerView>(page->adBannerView());
    ASSERT_TRUE(container);
    ASSERT_TRUE(page->adBannerBottom());
    EXPECT_FALSE(container->isHidden());
    // A constant of 0 puts the banner fully on screen, its lower edge on the page's.
    EXPECT_DOUBLE_EQ(page->adBannerBottom()->constant(), 0);
    EXPECT_DOUBLE_EQ(container->frame().maxY(), page->view()->bounds().height());
    EXPECT_EQ(container->bannerViews().size(), 1u);
    EXPECT_EQ(bannerRequests(), 1u);

    page->back();
    page.reset();
    EXPECT_TRUE(container->bannerViews().empty()) << "released with the page";
}

} // namespace
} // namespace ai
