/*
 * Builds the help views directly in a window, without their pages, and checks card frames,
 * description texts and looping animations. The expected frames are worked out from a few layout
 * constants and from measuring the same text in the same font, so they follow the language loaded.
 * Six views share a fixed single-card layout, the eraser view scrolls two such cards, and the
 * remove-objects card takes its height from its text. Frames go through near() and animations
 * through playsBundled(), which both explain a mismatch in the failure message.
 */
#include "support/HelpScreen.h"

#include <help/AutoHelpView.h>
#include <help/EraserHelpView.h>
#include <help/LassoHelpView.h>
#include <help/MagicHelpView.h>
#include <help/RemoveObjectsHelpView.h>
#include <help/RepairHelpView.h>
#include <help/SmoothHelpView.h>
#include <help/SortHelpView.h>

#include <foundation/AnimationView.h>
#include <foundation/BaseLabel.h>
#include <foundation/ColorUtilities.h>
#include <foundation/KOAnimationView.h>
#include <foundation/LanguageUtil.h>

#include <media/AnimationPlayer.h>
#include <media/FolderImageProvider.h>

#include <core/Bundle.h>
#include <core/UserDefaults.h>

#include <ui/Layer.h>
#include <ui/ScrollView.h>

#include <gfx/AttributedString.h>
#include <gfx/Font.h>
#include <gfx/TextLayout.h>

#include <testkit/TemporaryFolder.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace help {
namespace {

// The width inside a card: 375 less the card's margins of 18 on each side and its padding of 20 on
// each side, 375 − 36 − 40 = 299.
constexpr double A = 299;                // W − 76
constexpr double AH = 299.0 * 800 / 600; // the portrait animation's height
// The animation starts 60 points below the card's top and has 20 points under it, which makes the
// 80.
constexpr double cardHeight = AH + 80;

// Frames pass through layer positions, so they may differ in the last bits.
::testing::AssertionResult near(const gfx::Rect& got, const gfx::Rect& want) {
    // The bound is far below a visible difference and only absorbs rounding.
    const double e = 1e-9;
    if (std::abs(got.minX() - want.minX()) < e && std::abs(got.minY() - want.minY()) < e &&
        std::abs(got.size.width - want.size.width) < e && std::abs(got.size.height - want.size.height) < e)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << got.minX() << ", " << got.minY() << ", " << got.size.width << ", " << got.size.height
           << ") instead of (" << want.minX() << ", " << want.minY() << ", " << want.size.width << ", "
           << want.size.height << ")";
}

// Gives the height that the text takes at the card's inner width, with limit as the height
// offered. Callers pass 100 where they need to see whether a text exceeds 40, and unlimited where
// the label may grow freely.
double needed(const std::string& text, double limit) {
    gfx::TextAttributes attributes;
    attributes.font = gfx::Font::namedOrSystem("SFUIText-Regular", 14);
    return gfx::TextLayout::measure(gfx::AttributedString(text, attributes), {A, limit}).height;
}

// The player shows "<folder>/<name>" with the images of "<folder>/images": the shared cache hands out
// the same animation for the same file and image folder.
::testing::AssertionResult playsBundled(const foundation::AnimationView& view, const std::string& folder,
                                        const std::string& name) {
    auto bundle = core::Bundle::main();
    // The provider must name the same image folder as the view does, or the cache would hand out a
    // different animation and the identity check below would fail.
    auto images = std::make_shared<media::FolderImageProvider>(bundle.bundlePath() / folder / "images");
    auto expected = media::AnimationPlayer::named(name, folder, bundle, images);
    const auto& player = *view.animationView();
    // This has to come before the comparison: if the file were missing, both pointers could be
    // null and would count as equal.
    if (!expected)
        return ::testing::AssertionFailure() << folder << "/" << name << " is missing";
    // Compares pointers, not contents, so it holds just when both sides got the very same cached
    // animation.
    if (player.animation() != expected)
        return ::testing::AssertionFailure() << "another animation than " << folder << "/" << name;
    if (player.loopMode() != media::AnimationView::LoopMode::Loop || !player.isAnimationPlaying())
        return ::testing::AssertionFailure() << "not looping";
    if (player.contentMode() != ui::ContentMode::ScaleAspectFill)
        return ::testing::AssertionFailure() << "not filling";
    return ::testing::AssertionSuccess();
}

class HelpViewsTest : public HelpScreenTest {
protected:
    HelpViewsTest() {
        root = ui::make<ui::View>(gfx::Rect{0, 0, W, H});
        window().setRootView(root);
    }

    // The description rule: 1 point taller than the text, or 40 high and shrinking when it needs more.
    static void expectDescription(const foundation::BaseLabel& label, const std::string& key) {
        const std::string text = foundation::LanguageUtil::stringWithKey(key);
        EXPECT_EQ(label.text(), text);
        EXPECT_EQ(label.numberOfLines(), 2);
        // The 100 offered here lies above the 40-point threshold, so a text that needs more than
        // the label has can show it. A text measuring 34, for example, expects a label 35 high
        // without shrinking, while one measuring 51 expects 40 with shrinking.
        const double h = needed(text, 100);
        if (h > 40) {
            EXPECT_TRUE(near(label.frame(), (gfx::Rect{20, 20, A, 40})));
            EXPECT_TRUE(label.adjustsFontSizeToFitWidth());
            // Shrinking needs a lower bound above zero; the exact factor is left open.
            EXPECT_GT(label.minimumScaleFactor(), 0);
        } else {
            EXPECT_TRUE(near(label.frame(), (gfx::Rect{20, 20, A, h + 1})));
            EXPECT_FALSE(label.adjustsFontSizeToFitWidth());
        }
    }

    std::shared_ptr<ui::View> root;
};

// The six views differ in their text key, folder and animation name, while the frames must be
// identical, whatever the length of the text.
TEST_F(HelpViewsTest, EachSingleCardViewShowsItsTextOverItsLoopingDemo) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<SingleCardHelpView>(gfx::Rect)> make;
        const char* key;
        const char* folder;
        const char* animation;
    } cases[] = {
        {"repair", [](gfx::Rect f) { return ui::make<RepairHelpView>(f); }, "repair_help_desc",
         "Cutout/repair", "repair"},
        {"magic", [](gfx::Rect f) { return ui::make<MagicHelpView>(f); }, "magic_help_desc",
         "Cutout/magic_auto_smooth", "magic"},
        {"auto", [](gfx::Rect f) { return ui::make<AutoHelpView>(f); }, "auto_help_desc",
         "Cutout/magic_auto_smooth", "auto"},
        {"smooth", [](gfx::Rect f) { return ui::make<SmoothHelpView>(f); }, "smooth_help_desc",
         "Cutout/magic_auto_smooth", "smooth"},
        {"lasso", [](gfx::Rect f) { return ui::make<LassoHelpView>(f); }, "cutout_guid_desc", "Cutout/lasso",
         "lasso"},
        {"sort", [](gfx::Rect f) { return ui::make<SortHelpView>(f); }, "repair_layer_desc", "Edit/Sort",
         "sort"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto view = c.make({0, 88, W, 690});
        root->addSubview(view);
        // The card is the view's one direct subview; the label and the animation are placed
        // relative to it.
        ASSERT_EQ(view->subviews().size(), 1u);
        EXPECT_TRUE(near(view->ani1ContentView().frame(), (gfx::Rect{18, 20, 339, cardHeight})));
        EXPECT_EQ(view->ani1ContentView().layer()->cornerRadius(), 8);
        expectDescription(view->ani1TitleLabel(), c.key);
        EXPECT_TRUE(near(view->ani1View().frame(), (gfx::Rect{20, 60, A, AH})));
        EXPECT_TRUE(playsBundled(view->ani1View(), c.folder, c.animation));
        // Taken out before the next view goes in, so the views do not pile up in the root.
        view->removeFromSuperview();
    }
    // Pins the derived constants to plain numbers, so that a slip in their formulas cannot shift
    // the expected and the measured frames together.
    EXPECT_NEAR(cardHeight, 478.67, 0.01);
    EXPECT_NEAR(AH, 398.67, 0.01);
}

TEST_F(HelpViewsTest, TheEraserViewScrollsTwoCardsTheSecondAlwaysWhite) {
    // Its description is long enough to need the shrinking 40-point label.
    ASSERT_GT(needed(foundation::LanguageUtil::stringWithKey("eraser_help_desc_new"), 100), 40);
    auto view = ui::make<EraserHelpView>(gfx::Rect{0, 88, W, 690});
    root->addSubview(view);
    runTurns(1);
    auto& scroll = view->scrollView();
    EXPECT_TRUE(near(scroll.frame(), (gfx::Rect{0, 0, W, 690})));
    EXPECT_FALSE(scroll.showsVerticalScrollIndicator());
    EXPECT_FALSE(scroll.showsHorizontalScrollIndicator());
    EXPECT_EQ(scroll.contentSize().width, W);
    // Two cards with gaps of 20 above, between and below: 20 + 478.67 + 20 + 478.67 + 20 =
    // 1017.33.
    EXPECT_NEAR(scroll.contentSize().height, 1017.33, 0.01);
    EXPECT_TRUE(near(view->ani1ContentView().frame(), (gfx::Rect{18, 20, 339, cardHeight})));
    // The second card begins after the first and one gap: 20 + 478.67 + 20 = 518.67.
    EXPECT_NEAR(view->ani2ContentView().frame().minY(), 518.67, 0.01);
    EXPECT_EQ(view->ani2ContentView().frame().size, (gfx::Size{339, cardHeight}));
    expectDescription(view->ani1TitleLabel(), "eraser_help_desc_new");
    expectDescription(view->ani2TitleLabel(), "eraser_help_desc_new");
    EXPECT_TRUE(near(view->ani1View().frame(), (gfx::Rect{20, 60, A, AH})));
    EXPECT_TRUE(near(view->ani2View().frame(), (gfx::Rect{20, 60, A, AH})));
    // Both animations are called "eraser", and the folder alone tells them apart.
    EXPECT_TRUE(playsBundled(view->ani1View(), "Cutout/eraser/eraser_1", "eraser"));
    EXPECT_TRUE(playsBundled(view->ani2View(), "Cutout/eraser/eraser_2", "eraser"));

    // The colours are resolved for both styles, and equal results mean that the second card
    // ignores the appearance. Its text must stay dark as well to be readable on white.
    for (auto style : {gfx::UserInterfaceStyle::Light, gfx::UserInterfaceStyle::Dark}) {
        EXPECT_EQ(view->ani2ContentView().backgroundColor()->components(style),
                  gfx::Color::white().components());
        EXPECT_EQ(view->ani2TitleLabel().textColor().components(style),
                  foundation::ColorUtilities::black1().components());
    }
    // The first card follows the appearance.
    EXPECT_NE(view->ani1ContentView().backgroundColor()->components(gfx::UserInterfaceStyle::Dark),
              gfx::Color::white().components());

    // The second card is reached by scrolling.
    drag({200, 700}, {200, 300}, 10);
    settle();
    // The content can scroll by at most 1017.33 − 690 = 327.33 points, so the 400-point drag is
    // long enough to reach the end, and 100 leaves ample room for how the drag is tracked.
    EXPECT_GT(scroll.contentOffset().y, 100);
}

TEST_F(HelpViewsTest, TheRemoveObjectsCardGrowsWithItsText) {
    // Builds the view in the current language, checks its layout and returns the card's height
    // with the measured text height, so that two languages can be compared.
    auto build = [&] {
        auto view = ui::make<RemoveObjectsHelpView>(gfx::Rect{0, 88, W, 690});
        root->addSubview(view);
        const std::string text = foundation::LanguageUtil::stringWithKey("remove_guid_desc");
        const double h = needed(text, gfx::TextLayout::unlimited);
        EXPECT_EQ(view->ani1TitleLabel().text(), text);
        EXPECT_EQ(view->ani1TitleLabel().numberOfLines(), 0);
        EXPECT_TRUE(near(view->ani1TitleLabel().frame(), (gfx::Rect{20, 20, A, h + 1})));
        // Here the animation is square and its top follows the text. With a text 50 high, the
        // label is 51 high, the animation runs from 91 to 390 and the card is 410 high.
        EXPECT_TRUE(near(view->ani1View().frame(), (gfx::Rect{20, 20 + h + 1 + 20, A, A})));
        EXPECT_TRUE(near(view->ani1ContentView().frame(),
                         (gfx::Rect{18, 20, 339, view->ani1View().frame().maxY() + 20})));
        EXPECT_TRUE(playsBundled(view->ani1View(), "Remove", "animation"));
        // The shared pointer keeps the view alive after its removal, so its frame can still be
        // read for the result.
        view->removeFromSuperview();
        return std::pair{view->ani1ContentView().frame().size.height, h};
    };
    const auto [english, englishText] = build();

    // The Traditional Chinese text takes another number of lines, and the card follows it.
    testkit::TemporaryFolder home;
    core::UserDefaults defaults(home / "defaults.json");
    defaults.setString("kUserLanguage", "zh-Hant");
    // The defaults are a local object handed over by address, so the pointer has to be cleared
    // again before this test ends.
    foundation::LanguageUtil::setUserDefaults(&defaults);
    // The reset follows the change of defaults, so that the language is chosen anew from them and
    // not kept from the first build.
    foundation::LanguageUtil::reset();
    const auto [other, otherText] = build();
    // The normal language is restored before the assertion below, which would otherwise end the
    // test with the local defaults still in use.
    foundation::LanguageUtil::setUserDefaults(nullptr);
    foundation::LanguageUtil::reset();
    // Guards the comparison that follows: if both texts were equally high, a card of fixed height
    // would pass it too.
    ASSERT_GT(std::abs(otherText - englishText), 5);
    // All other parts of the card have fixed heights, so the two cards must differ by as much as
    // their texts do.
    EXPECT_NEAR(other - english, otherText - englishText, 1);
}

} // namespace
} // namespace help
