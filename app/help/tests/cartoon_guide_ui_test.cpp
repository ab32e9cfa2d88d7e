// The cartoon photo guide, presented over a picker screen as the picker presents it, and its animation.
#include "support/GuideTest.h"

#include <help/CartoonGuideView.h>
#include <help/CartoonGuideViewController.h>
#include <help/Interfaces.h>

#include <foundation/LanguageUtil.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/Label.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/View.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include <gfx/Color.h>
#include <gfx/UserInterfaceStyle.h>

#include <testkit/ScreenTest.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace help {
namespace {

using namespace help::testing;

constexpr testkit::Pixel kDimmedRed{102, 0, 0, 255};

// A red picker, itself presented over the window's root, presents the guide as the photo picker does.
class CartoonGuideTest : public testkit::ScreenTest {
protected:
    CartoonGuideTest() : ScreenTest({390, 844}, 1.0) {
        registerInterfaces();
        present(root);
        picker->view()->setBackgroundColor(gfx::Color::rgb(1, 0, 0));
        picker->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        root->present(picker, false);
        runTurns(2);
    }

    std::weak_ptr<CartoonGuideViewController> presentGuide() {
        auto guide = ui::make<CartoonGuideViewController>();
        guide->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
        picker->present(guide, false);
        runTurns(1);
        return guide;
    }

    std::shared_ptr<ui::ViewController> root = ui::make<ui::ViewController>();
    std::shared_ptr<ui::ViewController> picker = ui::make<ui::ViewController>();
};

TEST_F(CartoonGuideTest, TheCardShowsItsTextsOverTheDimmedPicker) {
    auto weak = presentGuide();
    auto guide = weak.lock();
    ASSERT_EQ(picker->presentedViewController(), guide.get());
    struct Row {
        std::string text;
        const char* key;
    };
    const Row rows[] = {
        {guide->titleLabel->text(), "best_profile"},
        {guide->subtitleLabel->text(), "choose_face_desc"},
        {guide->sideFaceLabel->text(), "side_face"},
        {guide->maskTheFaceLabel->text(), "mask_face"},
        {guide->unclearLabel->text(), "unclear_face"},
        {guide->button->title(ui::ControlState::Normal).value_or(""), "got_it"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        EXPECT_NE(row.text, row.key) << "no text for the key";
        EXPECT_EQ(row.text, foundation::LanguageUtil::stringWithKey(row.key));
    }
    const std::vector<const ui::View*> onCard{guide->titleLabel.get(),    guide->subtitleLabel.get(),
                                              guide->sideFaceLabel.get(), guide->maskTheFaceLabel.get(),
                                              guide->unclearLabel.get(),  guide->button.get(),
                                              guide->closeButton.get()};
    for (const ui::View* view : onCard)
        EXPECT_TRUE(view->isDescendant(*guide->containerView)) << "everything sits on the card";

    auto& card = *guide->containerView;
    EXPECT_NEAR(alphaOf(card), 0, 0.05);
    EXPECT_NEAR(scaleOf(card), 0.2, 0.05);
    advance(0.1);
    EXPECT_LT(alphaOf(card), 0.5) << "a quarter-second ease-in";
    advance(0.15);
    EXPECT_NEAR(alphaOf(card), 1, 1e-9);
    EXPECT_TRUE(blackAt(*guide->view(), 0.6));
    settle();
    EXPECT_TRUE(isIdentity(card));
    EXPECT_TRUE(pixelNear({6, 6}, kDimmedRed, 3)) << "the picker shows through the backdrop";
    EXPECT_TRUE(pixelNear({384, 838}, kDimmedRed, 3));

    auto color = card.backgroundColor().value();
    auto light = color.components(gfx::UserInterfaceStyle::Light);
    auto dark = color.components(gfx::UserInterfaceStyle::Dark);
    EXPECT_EQ((std::array{light.red, light.green, light.blue, light.alpha}),
              (std::array{1.0, 1.0, 1.0, 1.0}));
    EXPECT_EQ((std::array{dark.red, dark.green, dark.blue, dark.alpha}), (std::array{0.98, 0.98, 0.98, 1.0}));
    snapshot(snapshotFile("cartoon_guide"));
}

TEST_F(CartoonGuideTest, EitherButtonShrinksTheCardAwayThenDismissesOnce) {
    struct Case {
        const char* name;
        bool gotIt;
    };
    for (const Case& c : {Case{"got it", true}, Case{"close", false}}) {
        SCOPED_TRACE(c.name);
        auto weak = presentGuide();
        settle();
        auto* guide = weak.lock().get();
        ASSERT_TRUE(guide);
        const auto buttonPoint = centerOf(*guide->button);
        const auto closePoint = centerOf(*guide->closeButton);
        tap(c.gotIt ? buttonPoint : closePoint);
        advance(0.1);
        EXPECT_EQ(picker->presentedViewController(), guide) << "the card shrinks first";
        EXPECT_EQ(guide->containerView->alpha(), 0);
        EXPECT_EQ(guide->closeButton->alpha(), 0);
        EXPECT_GT(alphaOf(*guide->containerView), 0);
        EXPECT_LT(scaleOf(*guide->containerView), 1);
        EXPECT_GT(scaleOf(*guide->containerView), 0.1);
        // Nothing is dismissed a second time: not through the buttons, nor called directly.
        tap(buttonPoint);
        tap(closePoint);
        guide->gotIt();
        guide->close();
        advance(0.15);
        runTurns(2);
        EXPECT_EQ(picker->presentedViewController(), nullptr);
        EXPECT_EQ(root->presentedViewController(), picker.get()) << "the picker stays";
        EXPECT_TRUE(weak.expired());
        EXPECT_TRUE(pixelNear({195, 422}, testkit::red, 3));
    }
}

TEST_F(CartoonGuideTest, TheAnimationLoopsFromItsCreationFittedIntoASquare) {
    // A blue square view, 200 points a side, at (100, 300) over the red picker.
    auto view = ui::make<CartoonGuideView>(gfx::Rect{100, 300, 200, 200});
    const auto& player = *view->animationView();
    EXPECT_TRUE(player.isAnimationPlaying()) << "playing before it is anywhere";
    EXPECT_TRUE(loopsBundled(player, "CartoonGuide", "cartoon_guide", ui::ContentMode::ScaleAspectFit));
    ASSERT_TRUE(player.animation());
    EXPECT_EQ(player.animation()->size(), (gfx::Size{400, 300}));
    EXPECT_EQ(player.frame(), (gfx::Rect{0, 0, 200, 200}));

    view->setBackgroundColor(gfx::Color::rgb(0, 0, 1));
    picker->view()->addSubview(view);
    runTurns(2);
    // 4 : 3 fitted: the picture is 150 points high, with empty bands of 25 above and below.
    for (double y : {302.0, 322.0, 478.0, 498.0})
        EXPECT_TRUE(pixelNear({104, y}, testkit::blue, 3)) << "band at " << y;
    for (double y : {328.0, 472.0})
        EXPECT_TRUE(pixelNear({104, y}, {255, 228, 236, 255}, 3)) << "card at " << y;
    // The face image of "CartoonGuide/images" in the middle, not yet drawn over.
    EXPECT_TRUE(pixelNear({200, 400}, {241, 194, 160, 255}, 6));

    const auto first = player.displayedFrame();
    advance(player.animation()->duration() + 0.5);
    EXPECT_TRUE(player.isAnimationPlaying()) << "it loops";
    EXPECT_NE(player.displayedFrame(), first);

    // The guide's card carries one.
    auto guide = presentGuide().lock();
    ASSERT_TRUE(guide);
    bool found = false;
    for (const auto& subview : guide->containerView->subviews())
        found = found || std::dynamic_pointer_cast<CartoonGuideView>(subview) != nullptr;
    EXPECT_TRUE(found);
}

} // namespace
} // namespace help
