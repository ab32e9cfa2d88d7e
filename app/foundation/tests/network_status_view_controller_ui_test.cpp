// The first real screen to copy: a page from an interface registered in the area's
// registerInterfaces(), presented and tapped through by a ScreenTest.
#include <foundation/BaseButton.h>
#include <foundation/BaseController.h>
#include <foundation/BaseLabel.h>
#include <foundation/Interfaces.h>
#include <foundation/LanguageUtil.h>
#include <foundation/NetworkStatusAnimationView.h>
#include <foundation/NetworkStatusViewController.h>

#include <media/AnimationPlayer.h>

#include <core/Bundle.h>
#include <core/UserDefaults.h>
#include <gfx/Image.h>
#include <ui/ControlState.h>
#include <ui/ImageView.h>
#include <ui/InterfaceRegistry.h>
#include <ui/Layer.h>
#include <ui/ModalPresentationStyle.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace foundation {
namespace {

// Presents an empty parent controller and gives each test the means to show the page on it, set
// its fields and ask what is visible.
class NetworkStatusPageTest : public testkit::ScreenTest {
protected:
    // At scale 1 a point is a pixel, so picture sizes can be compared directly with view sizes.
    NetworkStatusPageTest() : ScreenTest({390, 844}, 1.0) {}

    void SetUp() override {
        // Comes before any page is made, since the page is built from an interface registered
        // here.
        registerInterfaces();
        present(parent);
    }
    void TearDown() override {
        // The registry is shared by the program, so the page's entry is taken out again after each
        // test.
        ui::InterfaceRegistry::shared().unregisterInterface("NetworkStatusViewController");
    }

    // Looks at the view's own flag only, not at whether a parent view is hidden.
    static bool visible(const ui::View& view) { return !view.isHidden(); }
    bool isChild(const NetworkStatusViewController& page) {
        const auto& children = parent->children();
        // Compares addresses, so another page of the same type does not count.
        return std::any_of(children.begin(), children.end(), [&](const auto& c) { return c.get() == &page; });
    }
    // Overwrites all three fields, so nothing carries over from an earlier call, and then has
    // updateStatus() bring them to the screen.
    void set(NetworkStatusViewController& page, NetworkStatus status, std::optional<std::string> message,
             std::optional<std::string> animation) {
        page.status = status;
        page.message = std::move(message);
        page.animation = std::move(animation);
        page.updateStatus();
    }

    std::shared_ptr<BaseController> parent = ui::make<BaseController>();
};

TEST_F(NetworkStatusPageTest, RightAfterShowItCoversTheParentAndShowsNothingYet) {
    auto page = NetworkStatusViewController::show(*parent, {}, {});
    ASSERT_TRUE(page->isViewLoaded());
    // Checked with ASSERT because the lines below dereference these parts.
    ASSERT_TRUE(page->animationView && page->tryButton && page->messageLabel && page->imageView);
    EXPECT_EQ(page->view()->frame(), parent->view()->bounds());
    // The last subview is drawn over the others.
    EXPECT_EQ(parent->view()->subviews().back(), page->view()) << "topmost";
    EXPECT_TRUE(isChild(*page));
    EXPECT_EQ(page->parent(), parent.get());
    EXPECT_FALSE(visible(*page->animationView));
    EXPECT_FALSE(visible(*page->imageView));
    EXPECT_FALSE(visible(*page->tryButton));
    EXPECT_EQ(page->messageLabel->text(), "");
    ASSERT_TRUE(page->imageView->image()) << "the illustration is in the bundle";
}

TEST_F(NetworkStatusPageTest, EachStateShowsItsParts) {
    struct Case {
        // One state and the parts it should show. The animation name is passed in some rows where
        // it must have no effect.
        NetworkStatus status;
        std::optional<std::string> animation;
        bool animationShown, illustrationShown, buttonShown;
    };
    const Case cases[] = {
        {NetworkStatus::Timeout, {}, false, true, true},
        {NetworkStatus::Timeout, "eanhancer_loading", false, true, true},
        {NetworkStatus::Unavailable, {}, false, true, false},
        {NetworkStatus::Loading, "eanhancer_loading", true, false, false},
        {NetworkStatus::Loading, {}, false, false, false},
    };
    // One page goes through all the rows, so each state must also undo the one before: Unavailable
    // has to hide the button Timeout showed, and Loading the illustration.
    auto page = NetworkStatusViewController::show(*parent, {}, {});
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.status));
        SCOPED_TRACE(c.animation.value_or("no animation"));
        set(*page, c.status, "Something to say", c.animation);
        EXPECT_EQ(visible(*page->animationView), c.animationShown);
        // Hiding the animation is not enough; it must also stop playing.
        EXPECT_EQ(page->animationView->animationView()->isAnimationPlaying(), c.animationShown);
        EXPECT_EQ(visible(*page->imageView), c.illustrationShown);
        EXPECT_EQ(visible(*page->tryButton), c.buttonShown);
        EXPECT_TRUE(visible(*page->messageLabel));
        EXPECT_EQ(page->messageLabel->text(), "Something to say");
    }
    set(*page, NetworkStatus::Unavailable, {}, {});
    EXPECT_EQ(page->messageLabel->text(), "") << "an unset message empties the label";
}

TEST_F(NetworkStatusPageTest, TheLoadingAnimationComesFromTheNetworkFolderFittedAndLooping) {
    auto page = NetworkStatusViewController::show(*parent, {}, {});
    set(*page, NetworkStatus::Loading, "Working", "eanhancer_loading");
    runTurns(1);
    const auto& player = *page->animationView->animationView();
    EXPECT_EQ(player.animation(),
              media::AnimationPlayer::named("eanhancer_loading", "Network", core::Bundle::main()));
    EXPECT_EQ(player.contentMode(), ui::ContentMode::ScaleAspectFit);
    // The area is wider than high: the square canvas is drawn whole, at the area's height.
    gfx::Size area = page->animationView->bounds().size;
    ASSERT_GT(area.width, area.height);
    auto contents = player.layer()->contents();
    ASSERT_NE(contents, nullptr);
    // Aspect fit takes the shorter side, here the height, for both sides of the square. Part of a
    // pixel is rounded up: an area 300 wide and 180.5 high would give 181 by 181.
    EXPECT_EQ(contents->pixelWidth(), int(std::ceil(area.height)));
    EXPECT_EQ(contents->pixelHeight(), int(std::ceil(area.height)));

    // Past the end of the first loop it still moves.
    advance(player.animation()->duration() + 0.1);
    int frame = player.displayedFrame();
    advance(0.2);
    EXPECT_TRUE(player.isAnimationPlaying());
    // The flag alone could be true with the picture frozen, so the displayed frame must change as
    // well.
    EXPECT_NE(player.displayedFrame(), frame);

    // A name without a file leaves the area empty.
    set(*page, NetworkStatus::Loading, "Working", "no_such_animation");
    // The earlier animation must be let go too, not left showing under the new name.
    EXPECT_EQ(player.animation(), nullptr);
}

TEST_F(NetworkStatusPageTest, LeavingLoadingStopsTheAnimationAndComingBackPlaysIt) {
    auto page = NetworkStatusViewController::show(*parent, {}, {});
    const auto& player = *page->animationView->animationView();
    set(*page, NetworkStatus::Loading, "Working", "remove_loading");
    advance(0.3);
    ASSERT_TRUE(player.isAnimationPlaying());
    set(*page, NetworkStatus::Timeout, "Timed out", "remove_loading");
    // Read straight after the update, with no turn of the run loop: leaving Loading stops the
    // player within the call, and the return below starts it the same way.
    EXPECT_FALSE(player.isAnimationPlaying());
    advance(0.3);
    set(*page, NetworkStatus::Loading, "Working", "remove_loading");
    EXPECT_TRUE(player.isAnimationPlaying());
    EXPECT_TRUE(visible(*page->animationView));
}

TEST_F(NetworkStatusPageTest, TryAgainHandsOverThePageAndKeepsIt) {
    // The pointers serve only to compare identity and count calls; they do not keep a page alive.
    std::vector<NetworkStatusViewController*> asked;
    auto page = NetworkStatusViewController::show(
        *parent, [&](NetworkStatusViewController& which) { asked.push_back(&which); }, {});
    set(*page, NetworkStatus::Timeout, "Timed out", {});
    runTurns(1);
    EXPECT_EQ(page->tryButton->title(ui::ControlState::Normal), "Try Again");
    tap(*page->tryButton);
    // One tap gives one call, with this very page as its argument.
    EXPECT_EQ(asked, (std::vector<NetworkStatusViewController*>{page.get()}));
    // Asking again does not close the page; that is left to the callback.
    EXPECT_TRUE(isChild(*page));
    EXPECT_EQ(page->view()->superview(), parent->view().get());

    // Without a callback the button does nothing.
    auto quiet = NetworkStatusViewController::show(*parent, {}, {});
    set(*quiet, NetworkStatus::Timeout, "Timed out", {});
    runTurns(1);
    tap(*quiet->tryButton);
    EXPECT_TRUE(isChild(*quiet));
    // Still one: the tap on the second page did not reach the first page's callback.
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(NetworkStatusPageTest, TheTryAgainTitleIsCapitalisedInEveryLanguage) {
    testkit::TemporaryFolder folder;
    // Settings in a file of their own, so the language set here does not touch the app's defaults.
    // The folder is declared first and so outlives them.
    core::UserDefaults defaults(folder / "UserDefaults.json");
    auto page = NetworkStatusViewController::show(*parent, {}, {});
    struct Case {
        const char* language;
        const char* title;
    };
    for (const auto& c :
         {Case{"en", "Try Again"}, Case{"de", "Erneut Versuchen"}, Case{"zh-Hant", "再試一次"}}) {
        SCOPED_TRACE(c.language);
        defaults.setString("kUserLanguage", c.language);
        LanguageUtil::setUserDefaults(&defaults);
        // Follows each change, so that the language is worked out again from the new setting
        // before updateStatus() writes the title.
        LanguageUtil::reset();
        page->updateStatus();
        EXPECT_EQ(page->tryButton->title(ui::ControlState::Normal), c.title);
    }
    // LanguageUtil was given a pointer to a local object, so it must be taken back before
    // `defaults` goes out of scope.
    LanguageUtil::setUserDefaults(nullptr);
    LanguageUtil::reset();
}

TEST_F(NetworkStatusPageTest, CloseLeavesTheParentBeforeCompleteRunsAndFreesThePage) {
    std::weak_ptr<NetworkStatusViewController> weak;
    int completions = 0;
    bool goneFirst = false;
    {
        // The callback captures the weak pointer by reference, so the page is not kept alive by
        // its own callback. `weak` is filled in after show() returns, well before the tap that
        // runs it.
        auto page = NetworkStatusViewController::show(*parent, {}, [&] {
            ++completions;
            auto strong = weak.lock();
            // True only if the page is still alive while the callback runs and has already left
            // both the parent's children and its view.
            goneFirst = strong && !isChild(*strong) && !strong->view()->superview();
        });
        weak = page;
    }
    ASSERT_FALSE(weak.expired()) << "its parent holds it";
    runTurns(1);
    // The temporary from lock() holds the page until the tap is over. It is gone by the next
    // statement, so the expiry check below sees only what others still hold.
    tap(*weak.lock()->closeButton);
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(goneFirst);
    EXPECT_TRUE(weak.expired()) << "nothing holds it after close";
    EXPECT_TRUE(parent->children().empty());

    // A close without `complete` only removes the page.
    auto plain = NetworkStatusViewController::show(*parent, {}, {});
    plain->close();
    EXPECT_TRUE(parent->children().empty());
    EXPECT_EQ(plain->view()->superview(), nullptr);
}

TEST_F(NetworkStatusPageTest, DismissRemovesOnlyThePageEvenThroughTheBaseClass) {
    auto presented = ui::make<BaseController>();
    presented->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    parent->present(presented, false);
    settle();
    ASSERT_EQ(parent->presentedViewController(), presented.get());

    auto page = NetworkStatusViewController::show(*presented, {}, {});
    // Called through the base class, where dismiss() could be taken to mean the screen the page
    // sits on. The page must still remove just itself.
    static_cast<ui::ViewController&>(*page).dismiss(true);
    // Checked without settling: the page is gone at once even though animation was asked for.
    EXPECT_EQ(page->parent(), nullptr);
    EXPECT_EQ(page->view()->superview(), nullptr);
    EXPECT_TRUE(presented->children().empty());
    settle();
    EXPECT_EQ(parent->presentedViewController(), presented.get()) << "the screen beneath stays presented";
}

TEST_F(NetworkStatusPageTest, FieldsSetBeforeTheViewLoadedAreShownWhenItLoads) {
    // Made without show(), so it has no parent and no view yet.
    auto page = ui::make<NetworkStatusViewController>();
    page->status = NetworkStatus::Timeout;
    page->message = "Timed out";
    // Setting the fields must not load the view by itself.
    EXPECT_FALSE(page->isViewLoaded());
    // Loading alone has to apply the fields; the test does not call updateStatus().
    page->loadViewIfNeeded();
    EXPECT_EQ(page->messageLabel->text(), "Timed out");
    EXPECT_TRUE(visible(*page->tryButton));
    EXPECT_TRUE(visible(*page->imageView));
}

} // namespace
} // namespace foundation
