/*
 * These tests present alerts over a red screen and follow them through the grow-in, the tap and
 * the shrinking dismissal. Time is moved by hand, so a test can stop halfway through an animation
 * and read what the layers show at that moment. The red background makes the dimming measurable in
 * pixels, and a counter in the fixture shows whether and when the confirm action ran. The
 * remaining tests cover colours and legibility in both styles and a preset without its image.
 */
#include <foundation/AlertViewController.h>
#include <foundation/Interfaces.h>
#include <foundation/LanguageUtil.h>
#include <foundation/testing/Contrast.h>

#include <testkit/ScreenTest.h>
#include <testkit/TemporaryFolder.h>

#include <ui/Button.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/LayerState.h>
#include <ui/View.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include <core/Bundle.h>
#include <gfx/AffineTransform.h>
#include <gfx/Color.h>
#include <gfx/UserInterfaceStyle.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace foundation {
namespace {

constexpr testkit::Pixel kRed{255, 0, 0, 255};

// A red screen that presents the alerts.
class AlertTest : public testkit::ScreenTest {
protected:
    // Members with initialisers exist before this body runs, so the presenter is ready to be
    // coloured and presented. The interfaces are registered before any alert is shown.
    AlertTest() {
        registerInterfaces();
        presenter->view()->setBackgroundColor(gfx::Color::rgb(1, 0, 0));
        present(presenter);
    }

    // Only one run loop turn passes, so the alert is presented but its animation has barely begun.
    // Tests that need the finished card call settle or advance themselves.
    std::shared_ptr<AlertViewController> showTryAgain() {
        auto alert = AlertViewController::showTryAgain(*presenter, [this] { ++confirms; });
        runTurns(1);
        return alert;
    }

    // Read from the presentation state, which follows a running animation; the layer's own values
    // would already be the final ones. For a plain scale, the matrix entry a is the horizontal
    // factor.
    static double scaleOf(const ui::View& view) { return view.layer()->presentation().transform.a; }
    static double alphaOf(const ui::View& view) { return view.layer()->presentation().opacity; }

    std::shared_ptr<ui::ViewController> presenter = ui::make<ui::ViewController>();
    int confirms{0};
};

TEST_F(AlertTest, TheCardGrowsInOverADimmedScreenThatStaysVisible) {
    auto alert = showTryAgain();
    ASSERT_EQ(presenter->presentedViewController(), alert.get());
    auto& card = *alert->containerView;
    // The first frame is nearly transparent and at a fifth of full size; the tolerance allows for
    // the little time the first turn may take.
    EXPECT_NEAR(alphaOf(card), 0, 0.05);
    EXPECT_NEAR(scaleOf(card), 0.2, 0.05);
    EXPECT_EQ(alert->titleLabel->text(), LanguageUtil::stringWithKey("went_wrong"));
    EXPECT_EQ(alert->subTitleLabel->text(), LanguageUtil::stringWithKey("please_try_again"));
    EXPECT_EQ(alert->actionButton->title(ui::ControlState::Normal), LanguageUtil::stringWithKey("retry"));
    EXPECT_NE(alert->imageView->image(), nullptr);

    advance(AlertViewController::kAnimationDuration);
    EXPECT_NEAR(alphaOf(card), 1, 1e-6);
    EXPECT_NEAR(scaleOf(card), 1, 1e-3);
    auto backdrop = alert->view()->backgroundColor()->components();
    // The sum of the three channels is zero only for black, as none is negative. With alpha 0.6,
    // red shows through as 0.4 × 255 = 102, the pixel value expected below.
    EXPECT_NEAR(backdrop.red + backdrop.green + backdrop.blue, 0, 1e-9);
    EXPECT_NEAR(backdrop.alpha, 0.6, 1e-9);
    // The red screen shows through the black backdrop at 40 %.
    EXPECT_TRUE(pixelNear({20, 40}, testkit::Pixel{102, 0, 0, 255}, 3));
}

TEST_F(AlertTest, TheCardIsNearlyWhiteInTheDarkStyleAndWhiteOtherwise) {
    auto alert = showTryAgain();
    // The colour resolves per style, so both variants can be read from the one object without
    // switching the window's style.
    auto color = alert->containerView->backgroundColor().value();
    EXPECT_EQ(color.components(gfx::UserInterfaceStyle::Dark).red, 0.98);
    EXPECT_EQ(color.components(gfx::UserInterfaceStyle::Dark).blue, 0.98);
    EXPECT_EQ(color.components(gfx::UserInterfaceStyle::Light).red, 1.0);
    EXPECT_EQ(color.components(gfx::UserInterfaceStyle::Light).alpha, 1.0);
}

// The card stays light in both styles, so its title and message are dark in both and read on it; both
// presets are shown.
TEST_F(AlertTest, TheTitleAndMessageReadOnTheCardInBothStyles) {
    using Show = std::shared_ptr<AlertViewController> (*)(ui::ViewController&, std::function<void()>);
    // The casts give the two presets one function type, so a single loop can run both, each in
    // both styles.
    for (Show show : {Show(&AlertViewController::showTryAgain), Show(&AlertViewController::showNoFace)}) {
        for (auto style : {gfx::UserInterfaceStyle::Light, gfx::UserInterfaceStyle::Dark}) {
            SCOPED_TRACE(style == gfx::UserInterfaceStyle::Dark ? "dark" : "light");
            // The style is set before the alert is made, so the labels are built and drawn under
            // the style being measured.
            window().setOverrideUserInterfaceStyle(style);
            auto alert = show(*presenter, [] {});
            settle();
            for (const auto& label : {alert->titleLabel, alert->subTitleLabel}) {
                SCOPED_TRACE(label->text());
                const auto ink = foundation::testing::inkOf(host(), *label);
                // The pixel count comes first because a contrast figure means little if hardly any
                // text was drawn.
                EXPECT_GE(ink.pixels, 60) << "the text draws";
                EXPECT_GE(ink.strokeContrast, 4.5);
            }
            // The alert must be gone before the next round, because the same presenter shows the
            // next one.
            alert->dismissAlert();
            settle();
        }
    }
}

TEST_F(AlertTest, TheActionButtonConfirmsOnceAfterTheCardHasGone) {
    auto alert = showTryAgain();
    settle();
    tap(*alert->actionButton);
    // The tap only starts the shrinking. The action runs after the dismissal, so it can present
    // something else from a presenter that is free again.
    EXPECT_EQ(confirms, 0);
    advance(AlertViewController::kAnimationDuration / 2);
    EXPECT_EQ(confirms, 0) << "still shrinking";
    EXPECT_EQ(presenter->presentedViewController(), alert.get());
    // Together with the half before, one and a half durations have passed; the two turns let the
    // end of the animation and the dismissal be handled.
    advance(AlertViewController::kAnimationDuration);
    runTurns(2);
    EXPECT_EQ(confirms, 1);
    EXPECT_EQ(presenter->presentedViewController(), nullptr);
    settle();
    // Further time must not run the action a second time.
    EXPECT_EQ(confirms, 1);
    EXPECT_TRUE(pixelNear({20, 40}, kRed));
}

TEST_F(AlertTest, CloseAndTouchesOutsideTheCardDismissWithoutConfirming) {
    struct Case {
        const char* name;
        bool closeButton;
    };
    // Both ways out share the fixture's counter, so the zero checked after each round covers the
    // rounds before it too.
    for (const Case& c : {Case{"close button", true}, Case{"outside the card", false}}) {
        SCOPED_TRACE(c.name);
        auto alert = showTryAgain();
        settle();
        if (c.closeButton)
            tap(*alert->closeButton);
        else
            tap({20, 40});
        advance(AlertViewController::kAnimationDuration / 2);
        EXPECT_EQ(presenter->presentedViewController(), alert.get()) << "the card shrinks first";
        // Halfway through, the card is still presented but visibly smaller, which tells an
        // animated dismissal from an immediate one.
        EXPECT_LT(scaleOf(*alert->containerView), 0.9);
        advance(AlertViewController::kAnimationDuration);
        runTurns(2);
        EXPECT_EQ(presenter->presentedViewController(), nullptr);
        settle();
        EXPECT_EQ(confirms, 0);
    }
}

TEST_F(AlertTest, ATouchInsideTheCardBesideTheButtonsKeepsIt) {
    auto alert = showTryAgain();
    settle();
    auto card = alert->containerView->frame();
    // Six points in from the left edge at mid-height lies on the card but beside its buttons. The
    // frame serves as screen coordinates, which holds while the card's superview starts at the
    // window's origin.
    tap({card.origin.x + 6, card.origin.y + card.size.height / 2});
    settle();
    EXPECT_EQ(presenter->presentedViewController(), alert.get());
    EXPECT_NEAR(alphaOf(*alert->containerView), 1, 1e-6);
    EXPECT_EQ(confirms, 0);
}

TEST_F(AlertTest, APresetWhoseImageIsMissingStillShows) {
    // The texts are looked up first, so the language stays loaded while the bundle has no images.
    auto expected = LanguageUtil::stringWithKey("no_face_title");
    auto original = core::Bundle::main().bundlePath();
    testkit::TemporaryFolder empty;
    // The empty folder is the main bundle only while the alert is built. It is restored before the
    // assertions, since a failing ASSERT leaves the test at once and would otherwise keep it for
    // later tests.
    core::Bundle::setMainBundleFolder(empty.path());
    auto alert = AlertViewController::showNoFace(*presenter, [] {});
    core::Bundle::setMainBundleFolder(original);
    runTurns(1);
    ASSERT_EQ(presenter->presentedViewController(), alert.get());
    // Without an image the alert keeps its texts and still animates in fully.
    EXPECT_EQ(alert->imageView->image(), nullptr);
    EXPECT_EQ(alert->titleLabel->text(), expected);
    settle();
    EXPECT_NEAR(alphaOf(*alert->containerView), 1, 1e-6);
}

} // namespace
} // namespace foundation
