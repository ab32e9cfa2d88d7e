// The two move hints: the shadow panel's inline hint and the AI expand screen's full-screen one.
#include "support/GuideTest.h"

#include <help/AIExpandMoveImageGuideView.h>
#include <help/MoveTipsView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>

#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/View.h>

#include <gfx/Image.h>
#include <gfx/UserInterfaceStyle.h>

#include <testkit/ScreenTest.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace help {
namespace {

using namespace help::testing;

class MoveHintsTest : public testkit::ScreenTest {
protected:
    MoveHintsTest() {
        root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
        window().setRootView(root);
    }
    std::shared_ptr<ui::View> root;
};

// The text sits 12 points right of the centre, sized to itself; the icon 20 points left of it.
void expectTipsLayout(const MoveTipsView& tips) {
    const auto& label = *tips.label();
    const gfx::Size size = tips.bounds().size;
    EXPECT_EQ(label.bounds().size, label.sizeThatFits({0, 0}));
    EXPECT_DOUBLE_EQ(label.center().x, size.width / 2 + 12);
    EXPECT_DOUBLE_EQ(label.center().y, size.height / 2);
    EXPECT_DOUBLE_EQ(tips.imageView()->center().x, label.frame().minX() - 20);
    EXPECT_DOUBLE_EQ(tips.imageView()->center().y, size.height / 2);
}

TEST_F(MoveHintsTest, MoveTipsCentreTheirTextAndKeepTheIconBesideIt) {
    auto tips = ui::make<MoveTipsView>(gfx::Rect{0, 100, 390, 80});
    root->addSubview(tips);
    runTurns(1);
    EXPECT_EQ(tips->label()->text(), foundation::LanguageUtil::stringWithKey("text_shadow_move_guid"));
    ASSERT_TRUE(tips->imageView()->image());
    EXPECT_EQ(tips->imageView()->image()->renderingMode(), gfx::Image::RenderingMode::AlwaysTemplate);
    EXPECT_EQ(tips->imageView()->tintColor(),
              foundation::ColorUtilities::text1().resolved(gfx::UserInterfaceStyle::Light));
    EXPECT_EQ(tips->imageView()->bounds().size, (gfx::Size{24, 24}));
    EXPECT_EQ(tips->label()->font(), gfx::Font::namedOrSystem("SFUIText-Regular", 16));
    expectTipsLayout(*tips);

    // A new title is laid out at once, without waiting for a layout pass.
    for (const char* key : {"text_shadow_3d_move_guid", "text_shadow_move_guid"}) {
        SCOPED_TRACE(key);
        tips->setTitle(foundation::LanguageUtil::stringWithKey(key));
        EXPECT_EQ(tips->label()->text(), foundation::LanguageUtil::stringWithKey(key));
        expectTipsLayout(*tips);
    }

    // No text: the icon alone, right of the centre by its offset.
    tips->setTitle(std::string());
    EXPECT_TRUE(tips->label()->text().empty());
    EXPECT_EQ(tips->label()->bounds().size, (gfx::Size{0, 0}));
    expectTipsLayout(*tips);
    EXPECT_DOUBLE_EQ(tips->imageView()->center().x, 390.0 / 2 + 12 - 20);
}

TEST_F(MoveHintsTest, TheExpandGuideDimsCentresItsPictureAndCutsTheTextToTwoLines) {
    auto guide = ui::make<AIExpandMoveImageGuideView>(gfx::Rect{0, 0, 390, 844});
    root->addSubview(guide);
    runTurns(1);
    EXPECT_TRUE(blackAt(*guide, 0.7));
    ASSERT_TRUE(guide->imageView()->image());
    EXPECT_EQ(guide->imageView()->bounds().size, (gfx::Size{120, 105}));
    EXPECT_EQ(guide->imageView()->center(), (gfx::Point{195, 422}));
    EXPECT_EQ(guide->label()->text(), foundation::LanguageUtil::stringWithKey("free_guid_expand"));
    EXPECT_EQ(guide->label()->textColor(), gfx::Color::white());

    // A text far longer than two lines: the label keeps two lines' height at the full width less 40.
    std::string text;
    for (int i = 0; i < 40; ++i)
        text += "Drag the photo anywhere inside the canvas. ";
    guide->label()->setText(text);
    guide->setNeedsLayout();
    runTurns(1);
    const auto& label = *guide->label();
    auto oneLine = ui::make<ui::Label>();
    oneLine->setFont(label.font());
    oneLine->setText("Drag");
    const double lineHeight = oneLine->sizeThatFits({350, 0}).height;
    EXPECT_EQ(label.frame().origin, (gfx::Point{20, guide->imageView()->frame().maxY() + 30}));
    EXPECT_DOUBLE_EQ(label.frame().width(), 350);
    EXPECT_GT(label.frame().height(), 1.5 * lineHeight);
    EXPECT_LT(label.frame().height(), 2.5 * lineHeight);

    // A target point moves the picture and the text with it.
    guide->setTargetPoint(gfx::Point{100, 300});
    runTurns(1);
    EXPECT_EQ(guide->imageView()->center(), (gfx::Point{100, 300}));
    EXPECT_DOUBLE_EQ(label.frame().minY(), 300 + 105.0 / 2 + 30);
}

TEST_F(MoveHintsTest, TheFirstTouchRemovesTheExpandGuide) {
    std::weak_ptr<AIExpandMoveImageGuideView> weak;
    {
        auto guide = ui::make<AIExpandMoveImageGuideView>(gfx::Rect{0, 0, 390, 844});
        root->addSubview(guide);
        weak = guide;
    }
    runTurns(1);
    tap(gfx::Point{380, 830});
    runTurns(1);
    EXPECT_TRUE(root->subviews().empty());
    EXPECT_TRUE(weak.expired());
}

} // namespace
} // namespace help
