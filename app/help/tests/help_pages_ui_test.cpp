/*
 * Presents the help pages full screen over a plain controller and checks their title, hosted help
 * view, layout, back button and forced light style. The fixture presents the opener once; open()
 * then puts a page on top and waits for the transition, and the opener's presented controller
 * tells whether that page is still up. Pages come either from the controller classes or from a
 * factory that takes an animation kind, and both sorts must share one frame.
 */
#include "support/HelpScreen.h"

#include <help/AutoHelpView.h>
#include <help/EraserHelpController.h>
#include <help/EraserHelpView.h>
#include <help/HelpAnimationController.h>
#include <help/LassoHelpController.h>
#include <help/LassoHelpView.h>
#include <help/MagicHelpView.h>
#include <help/RemoveObjectsHelpView.h>
#include <help/RemoveObjectsHelpViewController.h>
#include <help/RepairHelpController.h>
#include <help/RepairHelpView.h>
#include <help/SmoothHelpView.h>
#include <help/SortHelpView.h>
#include <help/SortHelpViewController.h>

#include <foundation/AnimationView.h>
#include <foundation/BaseButton.h>
#include <foundation/BaseController.h>
#include <foundation/BaseLabel.h>
#include <foundation/ColorUtilities.h>
#include <foundation/InstantiateViewController.h>
#include <foundation/LanguageUtil.h>

#include <ui/ImageView.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace help {
namespace {

class HelpPagesTest : public HelpScreenTest {
protected:
    HelpPagesTest() {
        opener = ui::make<foundation::BaseController>();
        present(opener);
    }

    void open(const std::shared_ptr<HelpPageController>& page) {
        opener->present(page, true);
        settle();
    }

    // The title leaves 50 points on both sides, 50 + 275 + 50 = 375, so its centred text is
    // centred on the screen too. It also shares a middle line with the back button: 54 + 12 = 53 +
    // 13 = 66.
    static void expectFrame(HelpPageController& page) {
        EXPECT_EQ(page.backButton().frame(), (gfx::Rect{16, 54, 24, 24}));
        EXPECT_EQ(page.titleLabel().frame(), (gfx::Rect{50, 53, 275, 26}));
        EXPECT_EQ(page.titleLabel().textAlignment(), gfx::TextAlignment::Center);
        // A failed assertion leaves this helper before the null view is used, but the calling test
        // carries on.
        ASSERT_TRUE(page.helpView());
        EXPECT_EQ(page.helpView()->frame(), (gfx::Rect{0, 88, 375, 690}));
    }

    std::shared_ptr<foundation::BaseController> opener;
};

// The pointer cast gives null both for a missing view and for one of another class, so either case
// returns false.
template <class T> bool hosts(const HelpPageController& page) {
    return dynamic_cast<T*>(page.helpView().get()) != nullptr;
}

// The last row casts 7 to the kind, and such a value must fall back to the smooth page, title and
// view alike.
TEST_F(HelpPagesTest, EachPageHostsItsHelpViewUnderItsTitle) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<HelpPageController>()> make;
        const char* titleKey;
        std::function<bool(const HelpPageController&)> hostsItsView;
    } cases[] = {
        {"eraser", [] { return foundation::instantiateViewController<EraserHelpController>(); },
         "text_eraser", hosts<EraserHelpView>},
        {"repair", [] { return foundation::instantiateViewController<RepairHelpController>(); },
         "text_repair", hosts<RepairHelpView>},
        {"lasso", [] { return foundation::instantiateViewController<LassoHelpController>(); }, "text_lasso",
         hosts<LassoHelpView>},
        {"remove", [] { return foundation::instantiateViewController<RemoveObjectsHelpViewController>(); },
         "remove_objects", hosts<RemoveObjectsHelpView>},
        {"sort", [] { return foundation::instantiateViewController<SortHelpViewController>(); },
         "text_layers", hosts<SortHelpView>},
        {"magic", [] { return HelpAnimationController::make(HelpAnimationKind::magic); }, "text_magic",
         hosts<MagicHelpView>},
        {"auto", [] { return HelpAnimationController::make(HelpAnimationKind::auto_); }, "text_auto",
         hosts<AutoHelpView>},
        {"smooth", [] { return HelpAnimationController::make(HelpAnimationKind::smooth); }, "text_smooth",
         hosts<SmoothHelpView>},
        {"out of range", [] { return HelpAnimationController::make(static_cast<HelpAnimationKind>(7)); },
         "text_smooth", hosts<SmoothHelpView>},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto page = c.make();
        // Checked before the page is presented, so the style must have been set when the page was
        // made.
        EXPECT_EQ(page->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
        open(page);
        EXPECT_EQ(page->titleLabel().text(), foundation::LanguageUtil::stringWithKey(c.titleKey));
        EXPECT_TRUE(c.hostsItsView(*page));
        expectFrame(*page);
        if (std::string(c.name) == "eraser")
            snapshot("help_page_eraser.png");
        // Dismissed before the next round, since the same opener presents each page in turn.
        page->dismiss(false);
        settle();
    }
}

TEST_F(HelpPagesTest, TheBackButtonIsATintedTemplateWithARoomyTouchArea) {
    auto page = foundation::instantiateViewController<EraserHelpController>();
    open(page);
    auto& back = page->backButton();
    ASSERT_TRUE(back.image(ui::ControlState::Normal));
    EXPECT_EQ(back.image(ui::ControlState::Normal)->renderingMode(),
              gfx::Image::RenderingMode::AlwaysTemplate);
    // A template image is drawn in the tint colour, so the colour of the arrow is checked on the
    // button and not on the image.
    EXPECT_EQ(back.tintColor().components(), foundation::ColorUtilities::text1().components());
    // Taps up to 10 points outside it still reach it.
    tap({16 + 24 + 9, 54 + 24 + 9});
    settle();
    EXPECT_EQ(opener->presentedViewController(), nullptr);

    auto again = foundation::instantiateViewController<EraserHelpController>();
    open(again);
    // The button ends at (40, 78). The first tap, at (49, 87), lay 9 points beyond both edges and
    // closed the page; this one, at (52, 90), lies 12 points beyond and must leave it open.
    tap({16 + 24 + 12, 54 + 24 + 12});
    settle();
    EXPECT_EQ(opener->presentedViewController(), again.get());
}

TEST_F(HelpPagesTest, PagesStayLightInTheDarkStyle) {
    // The dark style is set on the system side, from where the page would inherit it if it did not
    // fix its own.
    window().setSystemUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    auto page = foundation::instantiateViewController<RepairHelpController>();
    open(page);
    const auto light = gfx::UserInterfaceStyle::Light;
    EXPECT_EQ(page->view()->traitCollection().userInterfaceStyle, light);
    // Background2's light value, #F2F2F7, behind the title.
    EXPECT_TRUE(pixelNear({200, 80}, {0xF2, 0xF2, 0xF7, 255}, 2));
    EXPECT_EQ(page->titleLabel().traitCollection().userInterfaceStyle, light);
    // The checks above do not end the test when they fail, so the light style is put back in
    // either case.
    window().setSystemUserInterfaceStyle(light);
}

TEST_F(HelpPagesTest, MadePagesPlayAtOnceAndReadTheirTitleOnce) {
    auto page = HelpAnimationController::make(HelpAnimationKind::magic);
    // This comes first because opening the page loads its view. The checks that follow show that
    // the help view exists and already plays before the page is loaded or presented.
    ASSERT_FALSE(page->isViewLoaded());
    auto* view = dynamic_cast<MagicHelpView*>(page->helpView().get());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->ani1View().animationView()->isAnimationPlaying());
    EXPECT_EQ(page->presentingViewController(), nullptr);

    open(page);
    // The label took its text when the page was opened, so a later change of the title does not
    // reach it. The bare page below sets its title before opening, and there the label shows it.
    page->setTitleText("Another title");
    runTurns(2);
    EXPECT_EQ(page->titleLabel().text(), "Magic");

    // Without a help view only the back button and the title show.
    page->dismiss(false);
    settle();
    auto bare = ui::make<HelpAnimationController>();
    bare->setTitleText("Bare");
    open(bare);
    EXPECT_EQ(bare->view()->subviews().size(), 2u);
    EXPECT_EQ(bare->titleLabel().text(), "Bare");
    // The back button must close the page even when there is no help view.
    tap(bare->backButton());
    settle();
    EXPECT_EQ(opener->presentedViewController(), nullptr);
}

} // namespace
} // namespace help
