/*
 * Checks the dimmed overlays that explain a cutout tool's panel: a copy of the panel drawn in
 * place, with arrows and tips pointing at its parts. The fixture presents a screen with a red
 * panel, and show puts one overlay over it, anchored to a given view. Tests then compare frames,
 * layer order and pixels, or tap and look at the values the overlay reports. Those values gather
 * in one list for the whole fixture, so a test that shows several overlays clears it between them.
 */
#include "support/HelpScreen.h"

#include <help/HelpTipsForAutoViewController.h>
#include <help/HelpTipsForEraserViewController.h>
#include <help/HelpTipsForLassoViewController.h>
#include <help/HelpTipsForMagicViewController.h>

#include <foundation/BaseButton.h>
#include <foundation/BaseController.h>
#include <foundation/BaseLabel.h>
#include <foundation/ColorUtilities.h>
#include <foundation/EditSlider.h>
#include <foundation/LanguageUtil.h>

#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/LayerState.h>
#include <ui/ShapeLayer.h>

#include <gfx/AttributedString.h>
#include <gfx/Font.h>
#include <gfx/TextLayout.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

namespace help {
namespace {

// Width of one column of the copy: two columns and three margins of 24 fill the 375 points, so the
// second column starts at 24 + 151.5 + 24 = 199.5.
constexpr double P = 151.5; // (375 − 72) / 2

// Width of a copy title plus 1.
double titleWidth(const std::string& key) {
    // The expected frames are built from a measured width, so they follow the text and the font
    // instead of a fixed number. The 1000-point limit leaves the title room to stay on one line.
    gfx::TextAttributes attributes;
    attributes.font = gfx::Font::namedOrSystem("SFUIText-Medium", 12);
    return gfx::TextLayout::measure(
               gfx::AttributedString(foundation::LanguageUtil::stringWithKey(key), attributes), {1000, 16})
               .width +
           1;
}

class ToolTipsTest : public HelpScreenTest {
protected:
    // The panel covers y 600 to 690. Plain red and white make the dimming easy to compute: what
    // shows through at 30 % of 255 is about 77.
    ToolTipsTest() {
        screen = ui::make<foundation::BaseController>();
        present(screen);
        panel = ui::make<ui::View>(gfx::Rect{0, 600, W, 90});
        panel->setBackgroundColor(gfx::Color::rgb(1, 0, 0));
        screen->view()->setBackgroundColor(gfx::Color::white());
        screen->view()->addSubview(panel);
        runTurns(1);
    }

    // Presents the overlay as the cutout screen does and lets it fade in.
    template <class T> std::shared_ptr<T> show(std::shared_ptr<ui::View> anchor, bool fadeIn = true) {
        // The anchor, the callback and the style are all set before present, so they are in place
        // when the overlay's view comes up. The returned pointer keeps the overlay alive after its
        // dismissal, so tests can still read it.
        auto overlay = ui::make<T>();
        overlay->setTargetView(std::move(anchor));
        overlay->finished = [this](bool value) { finishes.push_back(value); };
        overlay->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
        screen->present(overlay, false);
        runTurns(2);
        // Without this the fade is left at its start and the caller steps through it. The time is
        // ample, as the fade test finds full opacity after 0.11 seconds.
        if (fadeIn)
            advance(0.2);
        return overlay;
    }

    // Checks the copy's columns, sliders and values.
    void expectCopy(PanelTipsOverlayController& overlay, float sizeMinimum) {
        // The copy must lie exactly over the real panel, whose frame this is.
        EXPECT_EQ(overlay.contentView().frame(), (gfx::Rect{0, 600, W, 90}));
        EXPECT_EQ(overlay.offsetView()->frame(), (gfx::Rect{24, 0, P, 90}));
        EXPECT_EQ(overlay.offsetTitleLabel()->frame(), (gfx::Rect{0, 20, P, 16}));
        EXPECT_EQ(overlay.offsetTitleLabel()->text(), "Offset");
        struct Column {
            foundation::EditSlider* slider;
            foundation::BaseLabel* value;
            float minimum;
        };
        // The offset column is common to the tool overlays. The second one joins only if the
        // overlay has it, so for the magic tips sizeMinimum goes unused. The raw pointers are good
        // for the length of this check, while the overlay owns the controls.
        std::vector<Column> columns{{overlay.offsetSliderView().get(), overlay.offsetSliderLabel().get(), 1}};
        if (overlay.sizeView()) {
            EXPECT_EQ(overlay.sizeView()->frame(), (gfx::Rect{199.5, 0, P, 90}));
            columns.push_back({overlay.sizeSliderView().get(), overlay.sizeSliderLabel().get(), sizeMinimum});
        }
        for (const auto& column : columns) {
            // The slider and its value share the column: 121.5 + 30 = 151.5. Both are centred at y
            // 63, as 53 + 10 and 56 + 7.
            EXPECT_EQ(column.slider->frame(), (gfx::Rect{0, 53, 121.5, 20}));
            EXPECT_EQ(column.slider->value(), 25);
            EXPECT_EQ(column.slider->minimumValue(), column.minimum);
            EXPECT_EQ(column.slider->maximumValue(), 50);
            // The copy is a still picture of the controls; the touch test relies on this when it
            // taps a slider and expects the overlay to close.
            EXPECT_FALSE(column.slider->isUserInteractionEnabled());
            EXPECT_EQ(column.slider->minimumTrackTintColor().components(),
                      foundation::ColorUtilities::mainColor().components());
            EXPECT_EQ(column.slider->maximumTrackTintColor().components(), gfx::Color::white().components());
            EXPECT_TRUE(column.slider->thumbImage(ui::ControlState::Normal));
            EXPECT_TRUE(column.slider->thumbImage(ui::ControlState::Disabled));
            EXPECT_EQ(column.value->frame(), (gfx::Rect{121.5, 56, 30, 14}));
            EXPECT_EQ(column.value->text(), "25");
        }
    }

    // The left arrow and its tip, which wraps within (W − 60) / 2 and ends 11 points above the arrow.
    static void expectOffsetTip(PanelTipsOverlayController& overlay) {
        // The arrow ends at y 611, so it reaches 11 points into the panel that starts at 600.
        EXPECT_EQ(overlay.offsetImage()->frame(), (gfx::Rect{40, 565, 55, 46}));
        const gfx::Rect tip = overlay.offsetTips()->frame();
        EXPECT_EQ(tip.origin.x, 24);
        EXPECT_NEAR(tip.maxY(), 565 - 11, 1e-9);
        // The limit is 157.5 points. Only the left and bottom edges are fixed, so a longer text
        // makes the tip grow upwards.
        EXPECT_LE(tip.size.width, (W - 60) / 2);
        EXPECT_GT(tip.size.width, 0);
    }

    std::shared_ptr<foundation::BaseController> screen;
    std::shared_ptr<ui::View> panel;
    // One entry for each call of an overlay's finished callback, in order.
    std::vector<bool> finishes;
};

TEST_F(ToolTipsTest, TheDimmingFadesInOverThePanel) {
    auto overlay = show<HelpTipsForMagicViewController>(panel, false);
    auto& root = *overlay->view();
    EXPECT_EQ(root.backgroundColor()->components(), gfx::Color::grey(0, 0.7).components());
    // The view's own alpha is 1 from the start; the fade exists only in the layer's presentation,
    // which is what the next checks read.
    EXPECT_EQ(root.alpha(), 1);
    advance(0.05);
    const double midway = root.layer()->presentation().opacity;
    // The bounds are wide on purpose: they prove that the fade is under way without fixing its
    // curve.
    EXPECT_GT(midway, 0.05);
    EXPECT_LT(midway, 0.95);
    advance(0.06);
    EXPECT_NEAR(root.layer()->presentation().opacity, 1, 1e-9);
    // The red panel shows through the dimming, at 30 %.
    EXPECT_TRUE(pixelNear({300, 690 - 5}, {77, 0, 0, 255}, 6));
    // The screen above it too: white dimmed to 30 %.
    EXPECT_TRUE(pixelNear({300, 300}, {77, 77, 77, 255}, 6));
    snapshot("tool_tips_magic.png");
}

TEST_F(ToolTipsTest, TheAutoTipsPointAtTheOffsetAndTheThreshold) {
    auto overlay = show<HelpTipsForAutoViewController>(panel);
    expectCopy(*overlay, 10);
    expectOffsetTip(*overlay);
    // The positions in the second column depend on the title's width, because the arrow starts
    // where the title button ends.
    const double t = titleWidth("text_threshold");
    auto& title = *overlay->sizeTitleButton();
    EXPECT_EQ(title.title(ui::ControlState::Normal), "Threshold");
    EXPECT_EQ(title.titleRect(), (gfx::Rect{0, 0, t, 16}));
    // The button is 10 points wider than its title, and the arrow below starts at that right edge:
    // 199.5 + t + 10.
    EXPECT_EQ(title.frame(), (gfx::Rect{0, 20, t + 10, 16}));
    const gfx::Rect arrow = overlay->sizeImage()->frame();
    EXPECT_NEAR(arrow.origin.x, 199.5 + t + 10, 1e-9);
    EXPECT_NEAR(arrow.origin.y, 585, 1e-9);
    EXPECT_NEAR(arrow.size.width, 55, 1e-9);
    const gfx::Rect tip = overlay->sizeTips()->frame();
    EXPECT_NEAR(tip.maxX(), W - 24, 1e-9);
    EXPECT_NEAR(tip.maxY(), 585 - 11, 1e-9);
    const auto& stack = overlay->view()->subviews();
    // Stops the test before the indexes below could run past the end. The order is back to front,
    // so the copy of the panel lies above the arrows and tips.
    ASSERT_EQ(stack.size(), 5u);
    EXPECT_EQ(stack[0], overlay->offsetImage());
    EXPECT_EQ(stack[1], overlay->offsetTips());
    EXPECT_EQ(stack[2], overlay->sizeImage());
    EXPECT_EQ(stack[3], overlay->sizeTips());
    EXPECT_EQ(stack[4].get(), &overlay->contentView());
    snapshot("tool_tips_auto.png");
}

TEST_F(ToolTipsTest, TheEraserTipsCarryTheTurnedArrowAndTheCornerMark) {
    auto overlay = show<HelpTipsForEraserViewController>(panel);
    expectCopy(*overlay, 1);
    expectOffsetTip(*overlay);
    const gfx::Rect arrow = overlay->sizeImage()->frame();
    // Unlike in the auto tips, this arrow has a fixed place that does not depend on the title's
    // width.
    EXPECT_NEAR(arrow.origin.x, 243, 1e-9);
    EXPECT_NEAR(arrow.origin.y, 585, 1e-9);
    EXPECT_NEAR(arrow.size.width, 55, 1e-9);
    EXPECT_NEAR(arrow.size.height, 46, 1e-9);
    const auto turn = overlay->sizeImage()->transform();
    // A half turn keeps the 55 × 46 frame, so only the transform can reveal it. The sign counts
    // too: a turn by minus pi gives minus pi here and fails.
    EXPECT_NEAR(std::atan2(turn.b, turn.a), std::numbers::pi, 1e-9);
    // A tip wider than half the room wraps, right-aligned, growing upwards from 11 above its arrow.
    const gfx::Rect tip = overlay->sizeTips()->frame();
    // The right edge is 375 − 24 = 351, the same margin that the offset tip keeps on the left.
    EXPECT_NEAR(tip.maxX(), W - 24, 1e-9);
    EXPECT_NEAR(tip.maxY(), 574, 1e-9);
    EXPECT_LE(tip.size.width, (W - 60) / 2);
    EXPECT_GT(tip.size.height, 30);
    const double t = titleWidth("size");
    EXPECT_EQ(overlay->sizeTitleButton()->title(ui::ControlState::Normal), "Size");
    auto& mark = *overlay->arrowLayer();
    // The mark starts 4 points after the title and is 6 wide, so it ends at t + 10. Its bottom is
    // at 10 + 6 = 16, the height of the title row.
    EXPECT_EQ(mark.frame(), (gfx::Rect{t + 4, 10, 6, 6}));
    EXPECT_EQ(mark.superlayer(), overlay->sizeTitleButton()->layer().get());
    EXPECT_EQ(mark.fillColor().components(), gfx::Color::white().components());
    snapshot("tool_tips_eraser.png");
}

TEST_F(ToolTipsTest, TheMagicTipsHaveNoSecondColumnAndTheLassoAPictureAndALine) {
    auto magic = show<HelpTipsForMagicViewController>(panel);
    expectCopy(*magic, 1);
    expectOffsetTip(*magic);
    EXPECT_FALSE(magic->sizeView());
    // Overlays without a second column leave these members null, so code that handles the shared
    // base has to test them first, as expectCopy does.
    EXPECT_FALSE(magic->sizeImage());
    EXPECT_EQ(magic->contentView().subviews().size(), 1u);
    EXPECT_EQ(magic->view()->subviews().size(), 3u);
    // The same screen presents the next overlay, so this one has to be gone, fade included, before
    // that.
    magic->dismissTips();
    settle();

    auto lasso = show<HelpTipsForLassoViewController>(screen->view());
    // The picture is centred across the screen: (375 − 205) / 2 = 85. The line starts 30 points
    // below it, at 230 + 162 + 30 = 422, and keeps 20 points free on each side.
    EXPECT_EQ(lasso->tipImageView()->frame(), (gfx::Rect{85, 230, 205, 162}));
    EXPECT_TRUE(lasso->tipImageView()->image());
    EXPECT_EQ(lasso->tipLabel()->frame(), (gfx::Rect{20, 422, 335, 14}));
    EXPECT_EQ(lasso->tipLabel()->text(), foundation::LanguageUtil::stringWithKey("cutout_guid_desc"));
    EXPECT_EQ(lasso->tipLabel()->textAlignment(), gfx::TextAlignment::Center);
    const auto& stack = lasso->view()->subviews();
    ASSERT_EQ(stack.size(), 2u);
    EXPECT_EQ(stack[0], lasso->tipImageView());
    EXPECT_EQ(stack[1], lasso->tipLabel());
    snapshot("tool_tips_lasso.png");
}

TEST_F(ToolTipsTest, AnyTouchButTheTitleClosesTheOverlayOnce) {
    // The points aim at different targets: bare dimming, the offset tip that ends at y 554, and
    // the offset slider, written as the column's and panel's origins plus a point within them. The
    // last two cases vary the timing instead of the place.
    struct Case {
        const char* name;
        gfx::Point point;
        bool duringFadeIn;
        int extraTouches;
    } cases[] = {
        {"dimming", {187, 300}, false, 0},
        {"tip", {40, 545}, false, 0},
        {"still slider", {24 + 60, 600 + 63}, false, 0},
        {"during the fade-in", {187, 300}, true, 0},
        {"more touches while fading", {187, 300}, false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The list belongs to the fixture, so the previous case's report has to be dropped first.
        finishes.clear();
        auto overlay = show<HelpTipsForAutoViewController>(panel, !c.duringFadeIn);
        // Compared again after the close, to show that the tap on the slider did not also move it.
        const float before = overlay->offsetSliderView()->value();
        tap(c.point);
        // Still there while it fades.
        EXPECT_EQ(screen->presentedViewController(), overlay.get());
        // These touches land while the overlay is already closing and must not make it report
        // again.
        for (int i = 0; i < c.extraTouches; ++i)
            tap(c.point);
        // The fade-out has to fit in 0.12 seconds; the turns after it let the screen drop the
        // overlay.
        advance(0.12);
        runTurns(2);
        EXPECT_EQ(screen->presentedViewController(), nullptr);
        EXPECT_EQ(finishes, std::vector<bool>{true});
        EXPECT_EQ(overlay->offsetSliderView()->value(), before);
        // Gives a late second report the time to arrive, so the repeated check covers it.
        settle();
        EXPECT_EQ(finishes, std::vector<bool>{true});
    }

    // The copy's title button keeps its touches.
    finishes.clear();
    // The screen is free for another overlay because each case above ended with nothing presented.
    auto overlay = show<HelpTipsForAutoViewController>(panel);
    tap(*overlay->sizeTitleButton());
    settle();
    EXPECT_EQ(screen->presentedViewController(), overlay.get());
    EXPECT_TRUE(finishes.empty());
}

TEST_F(ToolTipsTest, WithoutAnAnchorInAViewTreeOnlyTheDimmingShows) {
    // This view has the panel's frame but no parent, so a matching frame alone is not enough to
    // place the copy. The loop also tries a null anchor.
    auto loose = ui::make<ui::View>(gfx::Rect{0, 600, W, 90});
    for (auto anchor : {std::shared_ptr<ui::View>{}, loose}) {
        finishes.clear();
        auto overlay = show<HelpTipsForEraserViewController>(anchor);
        // The views still exist but keep empty frames, since there is no place to derive theirs
        // from.
        EXPECT_EQ(overlay->offsetImage()->frame(), gfx::Rect{});
        EXPECT_EQ(overlay->offsetTips()->frame(), gfx::Rect{});
        EXPECT_EQ(overlay->contentView().frame(), gfx::Rect{});
        // The point lies where the second column would be, and shows only the real panel through
        // the dimming.
        EXPECT_TRUE(pixelNear({300, 650}, {77, 0, 0, 255}, 6));
        // A touch must still close the overlay and report once, or the user would be stuck behind
        // an empty dimming.
        tap({187, 300});
        settle();
        EXPECT_EQ(screen->presentedViewController(), nullptr);
        EXPECT_EQ(finishes, std::vector<bool>{true});
    }
}

} // namespace
} // namespace help
