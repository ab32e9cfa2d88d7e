// The three feature intro popups: once per class under their own flags, over their host's view only,
// fading and springing in, and closing once.
#include "support/GuideTest.h"

#include <help/AIExpandGuideViewController.h>
#include <help/EnhancerGuideViewController.h>
#include <help/Interfaces.h>
#include <help/RemoveObjectsGuideViewController.h>

#include <foundation/KOAnimationView.h>
#include <foundation/LanguageUtil.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/Label.h>
#include <ui/View.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include <core/Bundle.h>
#include <core/UserDefaults.h>
#include <gfx/Color.h>
#include <gfx/UserInterfaceStyle.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

namespace help {
namespace {

using namespace help::testing;

using ShowIfNeeded = bool (*)(ui::ViewController&, std::function<void()>, core::UserDefaults*);

// One row per popup class, so that the tests can loop over the three. The class name also forms
// the key of the shown flag, "hasShow" plus the name, while folder and animation say which bundled
// animation the card is expected to loop.
struct Popup {
    const char* className;
    ShowIfNeeded show;
    const char* title;
    const char* description;
    const char* folder;
    const char* animation;
};

// Several tests pick a row by its index, so reordering the table changes which popup they
// exercise.
const Popup kPopups[] = {
    {"RemoveObjectsGuideViewController", &RemoveObjectsGuideViewController::showIfNeeded, "remove_guid_title",
     "remove_guid_desc", "Remove", "animation"},
    {"AIExpandGuideViewController", &AIExpandGuideViewController::showIfNeeded, "expand_guid_title",
     "expand_guid_desc", "Expand/Help", "alert"},
    {"EnhancerGuideViewController", &EnhancerGuideViewController::showIfNeeded, "enhance_guid_title",
     "enhance_guid_desc", "Enhancer", "animation"},
};

// Centred on the 390 × 844 screen: 45 + 300 + 45 = 390 and 172 + 500 + 172 = 844. The margin
// around it lets a test see whether something spills out of the host.
constexpr gfx::Rect kHostFrame{45, 172, 300, 500};

// A white window whose root holds the host: a red 300 × 500 view in the middle.
class FeaturePopupTest : public testkit::ScreenTest {
protected:
    FeaturePopupTest() : ScreenTest({390, 844}, 1.0) {
        registerInterfaces();
        root->view()->setBackgroundColor(gfx::Color::white());
        // The host becomes a child before its view is inserted, and didMove follows last, which is
        // the usual order for view controller containment.
        root->addChild(host);
        host->view()->setFrame(kHostFrame);
        host->view()->setBackgroundColor(gfx::Color::rgb(1, 0, 0));
        root->view()->addSubview(host->view());
        host->didMove(root.get());
        present(root);
    }

    // Shows `popup` over the host with a completion that counts; the popup when one was added.
    std::weak_ptr<RemoveObjectsGuideViewController> show(const Popup& popup, bool* shown = nullptr) {
        // The popup is detected by the growth of the child list and not by the returned flag, so a
        // test can check the two independently.
        const auto before = host->children().size();
        const bool result = popup.show(
            *host, [this] { ++completions; }, defaults.get());
        if (shown)
            *shown = result;
        // A single turn leaves the popup at the very start of its entrance, which the fade test
        // relies on. Tests that need the finished card call settle() themselves.
        runTurns(1);
        if (host->children().size() == before)
            return {};
        // The other two classes must derive from this one for the cast to succeed; otherwise the
        // result is empty and the caller's assertion stops the test. The pointer is weak so that
        // holding the result does not itself keep a closed popup alive.
        return std::dynamic_pointer_cast<RemoveObjectsGuideViewController>(host->children().back());
    }

    // Declared before the defaults because their initializer takes a path inside this folder, and
    // members are initialized in declaration order.
    testkit::TemporaryFolder folder;
    std::unique_ptr<core::UserDefaults> defaults =
        std::make_unique<core::UserDefaults>(folder / "defaults.json");
    std::shared_ptr<ui::ViewController> root = ui::make<ui::ViewController>();
    std::shared_ptr<ui::ViewController> host = ui::make<ui::ViewController>();
    int completions{0};
};

TEST_F(FeaturePopupTest, EachClassShowsOnceUnderItsOwnFlag) {
    for (const Popup& kind : kPopups) {
        SCOPED_TRACE(kind.className);
        // Each class starts with its own defaults file. With a shared one, the flags left by
        // earlier classes would fail the check below that the other classes are unmarked.
        defaults = std::make_unique<core::UserDefaults>(folder / (std::string(kind.className) + ".json"));
        bool shown = false;
        auto weak = show(kind, &shown);
        EXPECT_TRUE(shown);
        auto popup = weak.lock();
        ASSERT_TRUE(popup);
        EXPECT_EQ(popup->className(), kind.className);
        // The class name differs from popup to popup, but the interface name is the same for all
        // three.
        EXPECT_EQ(popup->interfaceName(), "RemoveObjectsGuideViewController");
        for (const Popup& other : kPopups) {
            // The lookup gives an optional, so an unmarked class has no value at all, which is
            // different from a stored false.
            auto flag = defaults->boolForKey(std::string("hasShow") + other.className);
            if (&other == &kind)
                EXPECT_EQ(flag, true);
            else
                EXPECT_FALSE(flag.has_value()) << other.className << " was marked too";
        }
        // The local strong reference is dropped before settling; while it lived, the weak pointer
        // could not expire and the release check below would fail.
        popup->close();
        popup.reset();
        settle();
        EXPECT_TRUE(host->children().empty());
        EXPECT_TRUE(weak.expired());

        // Closed without trying, it still never shows again.
        for (int again = 0; again < 2; ++again) {
            EXPECT_TRUE(show(kind, &shown).expired());
            EXPECT_FALSE(shown);
        }
        EXPECT_TRUE(host->children().empty());
        EXPECT_EQ(host->view()->subviews().size(), 0u);
        EXPECT_EQ(completions, 0);
    }
}

TEST_F(FeaturePopupTest, TheCardCarriesItsClassTextsAndAnimation) {
    for (const Popup& kind : kPopups) {
        SCOPED_TRACE(kind.className);
        auto popup = show(kind).lock();
        ASSERT_TRUE(popup);
        // A text that comes back equal to its own key counts as missing. Without this check, the
        // label comparisons below could pass with a bare key on both sides.
        for (const char* key : {kind.title, kind.description, "text_try"})
            EXPECT_NE(foundation::LanguageUtil::stringWithKey(key), key) << "no text for " << key;
        EXPECT_EQ(popup->titleLabel->text(), foundation::LanguageUtil::stringWithKey(kind.title));
        EXPECT_EQ(popup->subtitleLabel->text(), foundation::LanguageUtil::stringWithKey(kind.description));
        EXPECT_EQ(popup->tryButton->title(ui::ControlState::Normal),
                  foundation::LanguageUtil::stringWithKey("text_try"));
        EXPECT_TRUE(loopsBundled(*popup->animationView->animationView(), kind.folder, kind.animation,
                                 ui::ContentMode::ScaleAspectFill));
        settle();
        snapshot(snapshotFile(std::string("feature_popup_") + kind.className));
        popup->close();
        settle();
    }
}

TEST_F(FeaturePopupTest, ACardWhoseFeatureWorksOnAPhotoShowsThePhoto) {
    // The landscape both cards show: its sky and its hill.
    const testkit::Pixel sky{100, 181, 246, 255};
    const testkit::Pixel hill{76, 175, 80, 255};
    for (const Popup& kind : kPopups) {
        // The expand card is left out, so the loop covers the remove and enhancer rows.
        if (std::string(kind.folder) == "Expand/Help")
            continue;
        SCOPED_TRACE(kind.className);
        auto popup = show(kind).lock();
        ASSERT_TRUE(popup);
        // Past the half-way point, where the enhance picture has settled.
        settle();
        advance(0.2);
        auto shot = snapshot();
        const auto& player = *popup->animationView->animationView();
        // Converting to a null view gives window coordinates, which is what the screenshot is
        // sampled in.
        const gfx::Rect area = player.convert(player.bounds(), nullptr);
        int skyPixels = 0, hillPixels = 0, all = 0;
        for (double y = area.minY() + 0.5; y < area.maxY(); y += 2)
            for (double x = area.minX() + 0.5; x < area.maxX(); x += 2) {
                // Samples are taken at every second point in both directions, offset by 0.5. A 200
                // × 100 area would give 100 × 50 = 5000 samples, so more than 250 must match the
                // sky and more than 125 the hill.
                ++all;
                // The conversion to bool turns each comparison into 0 or 1, so a pixel that does
                // not match merely goes uncounted and does not fail the test.
                skyPixels += bool(pixelNear(*shot, x, y, sky, 6));
                hillPixels += bool(pixelNear(*shot, x, y, hill, 6));
            }
        EXPECT_GT(skyPixels, all / 20) << "no sky in the card's picture";
        EXPECT_GT(hillPixels, all / 40) << "no hill in the card's picture";
        popup->close();
        settle();
    }
}

TEST_F(FeaturePopupTest, ThePopupCoversTheHostViewAsItWasWhenShown) {
    auto popup = show(kPopups[0]).lock();
    ASSERT_TRUE(popup);
    EXPECT_EQ(popup->parent(), host.get());
    EXPECT_EQ(popup->view()->superview(), host->view().get());
    // The frame is in the host view's coordinates, hence the zero origin although the host itself
    // sits at (45, 172).
    EXPECT_EQ(popup->view()->frame(), (gfx::Rect{0, 0, 300, 500}));
    // After settling, the backdrop is black at 0.6, which leaves 0.4 of the red below it: 255 ×
    // 0.4 = 102.
    settle();
    // The backdrop darkens the red host only; the window around it stays white.
    EXPECT_TRUE(pixelNear({kHostFrame.minX() + 4, kHostFrame.minY() + 4}, {102, 0, 0, 255}, 3));
    EXPECT_TRUE(pixelNear({kHostFrame.minX() - 4, kHostFrame.minY() + 4}, testkit::white, 3));
    auto card = popup->containerView->convert(popup->containerView->bounds(), nullptr);
    EXPECT_NEAR(card.center().x, kHostFrame.center().x, 0.5);
    EXPECT_NEAR(card.center().y, kHostFrame.center().y, 0.5);

    // The host is moved up and made 200 points taller while the popup is open, and the popup must
    // keep the 300 × 500 size it took when shown.
    host->view()->setFrame({45, 100, 300, 700});
    settle();
    EXPECT_EQ(popup->view()->frame(), (gfx::Rect{0, 0, 300, 500})) << "it does not follow later resizes";
}

TEST_F(FeaturePopupTest, TheCardFadesInOverTheDarkeningBackdropAndSpringsToFullSize) {
    auto popup = show(kPopups[1]).lock();
    ASSERT_TRUE(popup);
    auto& card = *popup->containerView;
    // The entrance starts at alpha 0 and scale 0.2. The tolerance allows for the little that the
    // animations may have moved during the turn run by show().
    EXPECT_NEAR(alphaOf(card), 0, 0.05);
    EXPECT_NEAR(scaleOf(card), 0.2, 0.05);
    advance(RemoveObjectsGuideViewController::kFadeInDuration);
    EXPECT_NEAR(alphaOf(card), 1, 1e-9);
    EXPECT_TRUE(blackAt(*popup->view(), 0.6));
    EXPECT_FALSE(isIdentity(card)) << "the spring is still running";
    // The fade and the spring start together, so this advances by what is left of 0.25 seconds,
    // when the card must have reached its full size.
    advance(0.25 - RemoveObjectsGuideViewController::kFadeInDuration);
    EXPECT_TRUE(isIdentity(card));

    // The card's colour has separate light and dark values: pure white, and 0.98 for each channel.
    // On screen the dark value is 0.98 × 255 = 249.9, which is the 250 expected below.
    auto color = card.backgroundColor().value();
    auto light = color.components(gfx::UserInterfaceStyle::Light);
    auto dark = color.components(gfx::UserInterfaceStyle::Dark);
    EXPECT_EQ((std::array{light.red, light.green, light.blue, light.alpha}),
              (std::array{1.0, 1.0, 1.0, 1.0}));
    EXPECT_EQ((std::array{dark.red, dark.green, dark.blue, dark.alpha}), (std::array{0.98, 0.98, 0.98, 1.0}));
    window().setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    // The point is given in the card's own coordinates, close to its left edge, and converted to
    // the window for the pixel check.
    const auto middle = popup->containerView->convert(gfx::Point{8, 290}, nullptr);
    EXPECT_TRUE(pixelNear(middle, {250, 250, 250, 255}, 1)) << "the card stays light";
}

TEST_F(FeaturePopupTest, TryRunsTheCompletionOnceAndCloseNever) {
    // One row per button: which one is tapped and how many times the completion must have run by
    // then and ever after.
    struct Case {
        const char* name;
        bool tryButton;
        int completions;
    };
    for (const Case& c : {Case{"try", true, 1}, Case{"close", false, 0}}) {
        SCOPED_TRACE(c.name);
        defaults = std::make_unique<core::UserDefaults>(folder / (std::string(c.name) + ".json"));
        completions = 0;
        auto weak = show(kPopups[0]);
        // The temporary strong reference ends with this statement, and the host's child list keeps
        // the popup alive. The raw pointer must therefore not be used once the fade-out has
        // finished and the host has let go of the popup.
        auto* popup = weak.lock().get();
        ASSERT_TRUE(popup);
        settle();
        auto& button = c.tryButton ? *popup->tryButton : *popup->closeButton;
        // Read before the closing starts, so that the later tap lands where the button stood,
        // whatever the animation does to the card.
        const auto tryPoint = centerOf(*popup->tryButton);
        tap(button);
        EXPECT_EQ(completions, c.completions);
        EXPECT_EQ(host->children().size(), 1u) << "the popup is still fading out";

        advance(0.1);
        // alphaOf() gives the value reached part way through the animation, whereas alpha()
        // already holds the final 0 that the animation is heading for.
        EXPECT_LT(alphaOf(*popup->containerView), 1);
        EXPECT_EQ(popup->containerView->alpha(), 0);
        EXPECT_EQ(popup->closeButton->alpha(), 0);
        tap(tryPoint);
        // Calling the handler directly goes around touch delivery, so the popup itself must ignore
        // a second click even when no hit test stands in the way.
        popup->buttonClick();
        EXPECT_EQ(completions, c.completions) << "a closing popup takes no more taps";

        // Together with the 0.1 above this makes 0.25 seconds, after which two turns let the
        // removal happen.
        advance(0.15);
        runTurns(2);
        EXPECT_TRUE(host->children().empty());
        EXPECT_TRUE(host->view()->subviews().empty());
        EXPECT_TRUE(weak.expired()) << "the popup is released";
        // Pure red in the middle of the host shows that neither the card nor its backdrop is left
        // on screen.
        EXPECT_TRUE(pixelNear(centerOf(*host->view()), testkit::red, 3));
        EXPECT_EQ(completions, c.completions);
    }
}

TEST_F(FeaturePopupTest, WithoutItsAnimationTheCardStillWorks) {
    // The texts are looked up first, so the language stays loaded while the bundle is empty.
    const auto title = foundation::LanguageUtil::stringWithKey(kPopups[2].title);
    // Kept as a copy, because the main bundle is about to point elsewhere and has to be put back.
    const auto original = core::Bundle::main().bundlePath();
    testkit::TemporaryFolder empty;
    core::Bundle::setMainBundleFolder(empty.path());
    auto weak = show(kPopups[2]);
    // The empty folder is needed only while the popup is being built, so the real bundle returns
    // before anything else runs.
    core::Bundle::setMainBundleFolder(original);
    auto* popup = weak.lock().get();
    ASSERT_TRUE(popup);
    // The player exists but holds no animation; the text, the fade-in and the button must not
    // depend on it.
    EXPECT_EQ(popup->animationView->animationView()->animation(), nullptr);
    EXPECT_EQ(popup->titleLabel->text(), title);
    settle();
    EXPECT_NEAR(alphaOf(*popup->containerView), 1, 1e-9);
    tap(*popup->tryButton);
    settle();
    EXPECT_EQ(completions, 1);
    EXPECT_TRUE(weak.expired());
}

} // namespace
} // namespace help
