// The AI expand help page, presented full screen from a screen of its own.
#include "support/GuideTest.h"

#include <help/AIExpandGuideCustomAnimationView.h>
#include <help/AIExpandGuideProportionAnimationView.h>
#include <help/AIExpandHelpViewController.h>
#include <help/Interfaces.h>

#include <foundation/KOAnimationView.h>
#include <foundation/LanguageUtil.h>

#include <ui/Button.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/View.h>
#include <ui/ViewController.h>
#include <ui/Window.h>

#include <gfx/Color.h>
#include <gfx/Font.h>
#include <gfx/UserInterfaceStyle.h>

#include <testkit/ScreenTest.h>

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace help {
namespace {

using namespace help::testing;

class AIExpandHelpTest : public testkit::ScreenTest {
protected:
    AIExpandHelpTest() : ScreenTest({390, 844}, 1.0) {
        registerInterfaces();
        window().setSafeAreaInsets({47, 0, 34, 0});
        present(opener);
        auto page = ui::make<AIExpandHelpViewController>();
        page->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
        opener->present(page, true);
        settle();
        weakPage = page;
    }

    AIExpandHelpViewController& page() { return *weakPage.lock(); }

    std::shared_ptr<ui::ViewController> opener = ui::make<ui::ViewController>();
    std::weak_ptr<AIExpandHelpViewController> weakPage;
};

TEST_F(AIExpandHelpTest, TheFiveLabelsCarryTheirTextsInTheirFonts) {
    struct Row {
        std::shared_ptr<ui::Label> AIExpandHelpViewController::*label;
        const char* key;
        const char* font;
        double size;
    };
    const Row rows[] = {
        {&AIExpandHelpViewController::titleLabel, "text_ai_expansion", "SFUIText-Semibold", 16},
        {&AIExpandHelpViewController::proportionTitle, "text_proportion", "SFUIText-Semibold", 14},
        {&AIExpandHelpViewController::proportionSubtitle, "expand_proportion_help_desc", "SFUIText-Regular",
         14},
        {&AIExpandHelpViewController::customTitle, "custom", "SFUIText-Semibold", 14},
        {&AIExpandHelpViewController::customSubtitle, "expand_custom_help_desc", "SFUIText-Regular", 14},
    };
    ASSERT_EQ(opener->presentedViewController(), &page());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.key);
        const ui::Label& label = *(page().*row.label);
        EXPECT_NE(label.text(), row.key) << "no text for the key";
        EXPECT_EQ(label.text(), foundation::LanguageUtil::stringWithKey(row.key));
        // The named fonts are not installed here: the system font of the same size stands in.
        EXPECT_EQ(label.font(), gfx::Font::namedOrSystem(row.font, row.size));
        EXPECT_EQ(label.font().pointSize(), row.size);
        EXPECT_TRUE(label.window()) << "on screen";
    }
    // The descriptions are laid out whole.
    for (auto* label : {page().proportionSubtitle.get(), page().customSubtitle.get()})
        EXPECT_GE(label->frame().size.height, label->sizeThatFits({label->frame().size.width, 0}).height);
    // The header sits under the status bar's safe area.
    EXPECT_EQ(page().closeButton->convert(gfx::Point{0, 0}, nullptr).y, 47);
    snapshot(snapshotFile("ai_expand_help"));
}

TEST_F(AIExpandHelpTest, TheCardShadowsFollowTheAppearanceAtOnce) {
    auto shadowOf = [](const ui::View& card) {
        auto c = card.layer()->shadowColor().components();
        return std::array{c.red, c.green, c.blue, c.alpha};
    };
    for (auto* card : {page().proportionView.get(), page().customView.get()}) {
        const auto& layer = *card->layer();
        EXPECT_EQ(layer.cornerRadius(), 8);
        EXPECT_EQ(layer.shadowOffset(), (gfx::Size{0, 2}));
        EXPECT_EQ(layer.shadowOpacity(), 1);
        EXPECT_EQ(layer.shadowRadius(), 8);
        EXPECT_EQ(shadowOf(*card), (std::array{0.92, 0.92, 0.92, 0.5}));
    }
    window().setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    for (auto* card : {page().proportionView.get(), page().customView.get()})
        EXPECT_EQ(shadowOf(*card)[3], 0) << "no shadow in the dark";
    window().setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Light);
    for (auto* card : {page().proportionView.get(), page().customView.get()})
        EXPECT_EQ(shadowOf(*card), (std::array{0.92, 0.92, 0.92, 0.5}));
}

TEST_F(AIExpandHelpTest, BothDemonstrationsLoopUntilClosedAndGoWithThePage) {
    std::weak_ptr<foundation::KOAnimationView> proportion = page().proportionAnimationView;
    std::weak_ptr<foundation::KOAnimationView> custom = page().customAnimationView;
    ASSERT_FALSE(proportion.expired());
    ASSERT_FALSE(custom.expired());
    EXPECT_EQ(proportion.lock()->className(), "AIExpandGuideProportionAnimationView");
    EXPECT_EQ(custom.lock()->className(), "AIExpandGuideCustomAnimationView");
    EXPECT_TRUE(loopsBundled(*proportion.lock()->animationView(), "Expand/Help", "animation_proportion",
                             ui::ContentMode::ScaleAspectFill));
    EXPECT_TRUE(loopsBundled(*custom.lock()->animationView(), "Expand/Help", "animation_custom",
                             ui::ContentMode::ScaleAspectFill));

    // One whole pass of the longer one, and a bit: both still play, and show another frame.
    const double pass = std::max(proportion.lock()->animationView()->animation()->duration(),
                                 custom.lock()->animationView()->animation()->duration());
    const int before = proportion.lock()->animationView()->displayedFrame();
    advance(pass + 0.5);
    for (const auto& demo : {proportion.lock(), custom.lock()}) {
        EXPECT_TRUE(demo->animationView()->isAnimationPlaying());
        EXPECT_GT(demo->animationView()->currentProgress(), 0);
    }
    EXPECT_NE(proportion.lock()->animationView()->displayedFrame(), before);

    tap(*page().closeButton);
    settle();
    runTurns(2);
    EXPECT_EQ(opener->presentedViewController(), nullptr);
    EXPECT_TRUE(weakPage.expired());
    EXPECT_TRUE(proportion.expired());
    EXPECT_TRUE(custom.expired());
}

} // namespace
} // namespace help
