#include "support/UiTest.h"
#include <testkit/Pixels.h>

#include <ui/VisualEffectView.h>
#include <ui/Window.h>

#include <algorithm>

using namespace testkit;

namespace {

std::shared_ptr<ui::View> coloured(const gfx::Rect& frame, const gfx::Color& color) {
    auto view = ui::make<ui::View>(frame);
    view->setBackgroundColor(color);
    return view;
}

int brightness(const Pixel& p) {
    return p.r + p.g + p.b;
}

} // namespace

class VisualEffectTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = ui::make<ui::Window>(gfx::Rect{0, 0, 200, 200}, 2.0);
        window->setBackgroundColor(gfx::Color::white());
        left = coloured({0, 0, 100, 200}, gfx::Color::rgb(1, 0, 0));
        window->addSubview(left);
        window->addSubview(coloured({100, 0, 100, 200}, gfx::Color::rgb(0, 0, 1)));
        effect = ui::make<ui::VisualEffectView>(ui::VisualEffectView::Style::Light);
        effect->setFrame({50, 50, 100, 100});
        effect->setBlurRadius(8);
        window->addSubview(effect);
        // Above the panel: drawn sharp, never part of its backdrop.
        window->addSubview(coloured({60, 60, 20, 20}, gfx::Color::rgb(0, 1, 0)));
        turn();
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> left;
    std::shared_ptr<ui::VisualEffectView> effect;
};

TEST_F(VisualEffectTest, BackdropIsABlurOfWhatLiesBeneathOnly) {
    auto backdrop = effect->backdrop();
    ASSERT_TRUE(backdrop);
    EXPECT_EQ(backdrop->size(), (gfx::Size{100, 100}));
    // Across the red/blue edge the colours mix; away from it they stay apart.
    Pixel middle = pixelAt(*backdrop, 50, 80);
    EXPECT_GT(middle.r, 60);
    EXPECT_GT(middle.b, 60);
    Pixel leftEdge = pixelAt(*backdrop, 2, 80);
    EXPECT_GT(leftEdge.r, 200);
    EXPECT_LT(leftEdge.b, 40);
    // The green square above the panel is not beneath it.
    EXPECT_LT(pixelAt(*backdrop, 20, 20).g, 40);

    auto frame = window->render();
    EXPECT_GT(pixelAt(*frame, 70, 70).g, 200); // drawn over the panel
    // The light tint lifts the red towards white.
    Pixel shown = pixelAt(*frame, 52, 130);
    EXPECT_GT(shown.g, 40);
    EXPECT_GT(shown.r, 200);
}

TEST_F(VisualEffectTest, FollowsChangesBeneathAndTheStyle) {
    left->setBackgroundColor(gfx::Color::black());
    turn();
    Pixel darkened = pixelAt(*effect->backdrop(), 2, 80);
    EXPECT_LT(darkened.r, 40);

    int light = brightness(pixelAt(*window->render(), 100, 100));
    effect->setStyle(ui::VisualEffectView::Style::Dark);
    turn();
    int dark = brightness(pixelAt(*window->render(), 100, 100));
    EXPECT_LT(dark, light - 60);
}

TEST_F(VisualEffectTest, ContentViewIsDrawnSharpOverTheBlur) {
    auto content = coloured({0, 0, 50, 100}, gfx::Color::rgb(0, 1, 0));
    effect->contentView()->addSubview(content);
    turn();
    auto frame = window->render();
    Pixel inside = pixelAt(*frame, 98, 100); // content's right edge, window space
    Pixel outside = pixelAt(*frame, 102, 100);
    EXPECT_GT(inside.g, 240);
    EXPECT_LT(outside.g, 200);
}

// A window that is never rendered keeps needing a render; that alone must not
// blur again in every turn. Changes and animations beneath still do.
TEST_F(VisualEffectTest, BackdropIsTakenAgainOnlyWhenThePictureChangesOrAnimates) {
    auto settled = effect->backdrop();
    ASSERT_TRUE(settled);
    ASSERT_TRUE(window->needsRender());
    for (int i = 0; i < 3; ++i) {
        advance(0.1);
        turn();
    }
    EXPECT_EQ(effect->backdrop(), settled);

    left->setBackgroundColor(gfx::Color::black());
    turn();
    auto changed = effect->backdrop();
    EXPECT_NE(changed, settled);
    turn();
    EXPECT_EQ(effect->backdrop(), changed);

    // Each frame of an animation beneath is a new picture.
    ui::View::animate(1.0, [&] { left->setAlpha(0.2); });
    turn();
    auto first = effect->backdrop();
    advance(0.3);
    turn();
    EXPECT_NE(effect->backdrop(), first);
    EXPECT_LT(pixelAt(*first, 2, 80).r, pixelAt(*effect->backdrop(), 2, 80).r);
}

// A hidden panel (or one inside a hidden view) shows nothing, so it takes no backdrop; the first
// frame after it shows has the backdrop of what lies beneath by then.
TEST_F(VisualEffectTest, HiddenPanelTakesNoBackdropUntilShown) {
    const auto reference = window->render();
    effect->removeFromSuperview();
    for (bool hideHolder : {false, true}) {
        SCOPED_TRACE(hideHolder ? "superview hidden" : "panel hidden");
        auto holder = ui::make<ui::View>(gfx::Rect{0, 0, 200, 200});
        auto panel = ui::make<ui::VisualEffectView>(ui::VisualEffectView::Style::Light);
        panel->setFrame({50, 50, 100, 100});
        panel->setBlurRadius(8);
        holder->addSubview(panel);
        ui::View& hidden = hideHolder ? *holder : static_cast<ui::View&>(*panel);
        hidden.setHidden(true);
        window->insertSubview(holder, 2);
        turn();
        left->setBackgroundColor(gfx::Color::black()); // the picture beneath changes meanwhile
        turn();
        panel->updateBackdrop();
        EXPECT_FALSE(panel->backdrop());

        left->setBackgroundColor(gfx::Color::rgb(1, 0, 0));
        hidden.setHidden(false);
        turn();
        ASSERT_TRUE(panel->backdrop());
        auto frame = window->render();
        EXPECT_TRUE(std::ranges::equal(frame->pixels(), reference->pixels()));
        holder->removeFromSuperview();
    }
}
