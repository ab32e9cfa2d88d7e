/*
 * Tests picking a colour off the canvas in a running editor screen, with touches sent through the
 * host and the outcome read from the receiver panel, the callback, the loupe and the layers. The
 * fixture lays out layers whose colours are known, so a finger's position decides which colour is
 * expected. Starting a session takes one sample at the canvas centre; later samples come from a
 * one-finger pan. A session ends when a pan lifts on the canvas or when endColorPicking is called,
 * and until then the editing view takes no interaction.
 */
#include "support/EditorScreenFixture.h"

#include <editor/EditBackgroundSetting.h>

#include <panels/ColorPickerUserProtocol.h>

#include <foundation/ColorPickerIndicator.h>

#include <ui/PanGestureRecognizer.h>
#include <ui/Window.h>

#include <algorithm>
#include <optional>
#include <vector>

namespace editor::fixtures {
namespace {

// A panel that keeps every colour the eyedropper gives it.
class RecordingPanel : public ui::View, public panels::ColorPickerUserProtocol {
public:
    using ui::View::View;
    std::optional<gfx::Color> colorFromPicker() const override { return m_colour; }
    void setColorFromPicker(std::optional<gfx::Color> colour) override {
        m_colour = colour;
        received.push_back(colour);
    }
    // One entry per call, empty colours included, so the size counts deliveries while
    // colorFromPicker shows just the latest.
    std::vector<std::optional<gfx::Color>> received;

private:
    std::optional<gfx::Color> m_colour;
};

::testing::AssertionResult near(const std::optional<gfx::Color>& got, gfx::Color::Components want) {
    // A missing colour has to fail here, before the components are read.
    if (!got)
        return ::testing::AssertionFailure() << "no colour";
    const auto c = got->components();
    // Two and a half steps of an 8-bit channel, about 0.0098, so rounding during rendering and
    // blending does not fail a match.
    constexpr double tolerance = 2.5 / 255;
    if (std::abs(c.red - want.red) > tolerance || std::abs(c.green - want.green) > tolerance ||
        std::abs(c.blue - want.blue) > tolerance || std::abs(c.alpha - want.alpha) > tolerance)
        return ::testing::AssertionFailure()
               << "got " << c.red << ", " << c.green << ", " << c.blue << ", " << c.alpha;
    return ::testing::AssertionSuccess();
}

// Components run from 0 to 1. The blend below is half the background plus half of pure blue: about
// 0.439, 0.376 and 0.625, with alpha 1 because the background is opaque.
constexpr gfx::Color::Components kRed{1, 0, 0, 1};
// The canvas background, "#E0C040".
constexpr gfx::Color::Components kBackground{224 / 255.0, 192 / 255.0, 64 / 255.0, 1};
// The blue layer at opacity 0.5 over that background.
constexpr gfx::Color::Components kBlendedBlue{kBackground.red / 2, kBackground.green / 2,
                                              kBackground.blue / 2 + 0.5, 1};

class ColorPickingTest : public EditorScreenTest {
protected:
    // The editor with an opaque red layer over the canvas centre and a half-transparent blue one to its
    // right, and a receiver panel on the root view.
    void SetUp() override {
        // Has to come first, since everything after it reaches into the screen.
        open();
        screen->editModel().background =
            EditBackgroundSetting::fromColors({"#E0C040"}, std::nullopt, false, std::nullopt);
        // The shift of 90 puts the blue layer's centre clear of the red one, so a sample there
        // mixes blue with the background alone, as kBlendedBlue assumes.
        auto blue = sticker(150, gfx::AffineTransform::translation(90, 0), testkit::blue);
        blue->opacity = 0.5;
        // The order sets the indices used later: layerView(0) is red and layerView(1) is blue.
        setLayers({sticker(150), blue});
        panel = addPanel();
    }

    std::shared_ptr<RecordingPanel> addPanel() {
        auto sheet = ui::make<RecordingPanel>(gfx::Rect{0, 600, 390, 178});
        screen->view()->insertSubview(sheet, *screen->adBannerView, false);
        return sheet;
    }
    // A view that is not a direct subview gives the subview count. The check that the loupe's
    // index plus one equals the panel's therefore cannot pass for a missing loupe: with 5 subviews
    // it would compare 6 with at most 5.
    std::size_t rootIndex(const ui::View& view) const {
        const auto& subviews = screen->view()->subviews();
        return std::size_t(std::find_if(subviews.begin(), subviews.end(),
                                        [&](const auto& subview) { return subview.get() == &view; }) -
                           subviews.begin());
    }
    // Touches are given in window coordinates but the loupe's centre is in those of its superview,
    // the root view, so points are converted before comparing.
    gfx::Point inRoot(gfx::Point window) const { return screen->view()->convertFrom(window, nullptr); }
    gfx::Point canvasCentreInRoot() const {
        const auto canvas = screen->centerView->bounds();
        return screen->centerView->convert(gfx::Point{canvas.midX(), canvas.midY()}, screen->view().get());
    }

    // One finger, held between calls.
    void down(gfx::Point point) {
        // Far from the host's own touch ids.
        finger = 1000 + ++fingers;
        // Each press gets a fresh id, 1001 for the first. moveTo and up reuse it, so down must
        // come before them.
        host().sendTouches({{finger, ui::Touch::Phase::Began, point}});
    }
    // The start point is not sent again, and the last step lands exactly on the target: from x 0
    // to 90 in six steps sends 15, 30, 45, 60, 75, 90. The clock advances before each move.
    void moveTo(gfx::Point from, gfx::Point to, int steps = 6) {
        for (int i = 1; i <= steps; ++i) {
            advance(0.02);
            host().sendTouches({{finger, ui::Touch::Phase::Moved, from + (to - from) * (double(i) / steps)}});
        }
    }
    void up(gfx::Point point) { host().sendTouches({{finger, ui::Touch::Phase::Ended, point}}); }

    std::shared_ptr<RecordingPanel> panel;
    std::int64_t finger{0};
    std::int64_t fingers{0};
};

TEST_F(ColorPickingTest, StartShowsTheLoupeAndSendsTheCentreColourOnceUntilAPanEndsInside) {
    std::vector<gfx::Color> firstCalls;
    screen->colorPicking().startColorPicking(panel,
                                             [&](const gfx::Color& colour) { firstCalls.push_back(colour); });

    // This copy is still needed after the picking ends, when pickerIndicator is already empty, to
    // check that the loupe left the view tree.
    const auto loupe = screen->colorPicking().pickerIndicator;
    ASSERT_TRUE(loupe);
    EXPECT_TRUE(screen->colorPicking().isPickingUpColor);
    EXPECT_EQ(loupe->bounds().size, (gfx::Size{96, 96}));
    EXPECT_EQ(loupe->center(), canvasCentreInRoot());
    EXPECT_EQ(loupe->superview(), screen->view().get());
    EXPECT_EQ(rootIndex(*loupe) + 1, rootIndex(*panel)) << "the loupe lies directly below the panel";
    ASSERT_EQ(panel->received.size(), 1u);
    EXPECT_TRUE(near(panel->received[0], kRed));
    ASSERT_EQ(firstCalls.size(), 1u);
    EXPECT_TRUE(near(firstCalls[0], kRed));
    EXPECT_TRUE(near(loupe->color(), kRed));
    EXPECT_FALSE(screen->editOperationView->isUserInteractionEnabled());

    // A second panel while the loupe is up: it becomes the receiver, but hears nothing yet.
    auto second = addPanel();
    std::vector<gfx::Color> secondCalls;
    screen->colorPicking().startColorPicking(
        second, [&](const gfx::Color& colour) { secondCalls.push_back(colour); });
    EXPECT_EQ(screen->colorPicking().pickerIndicator, loupe);
    EXPECT_TRUE(second->received.empty());
    EXPECT_TRUE(secondCalls.empty());
    EXPECT_EQ(panel->received.size(), 1u);

    // A pan from the red layer onto the blue one, held there.
    const auto onRed = fromCenter(0, 0);
    const auto onBlue = fromCenter(90, 0);
    down(onRed);
    moveTo(onRed, onBlue);
    // One red and one blue delivery is the least that shows the pan being followed; the exact
    // number of samples is left open.
    ASSERT_GE(second->received.size(), 2u);
    EXPECT_TRUE(near(second->received.front(), kRed));
    EXPECT_TRUE(near(second->received.back(), kBlendedBlue));
    // Panel and callback are told together, so their counts must agree.
    ASSERT_EQ(secondCalls.size(), second->received.size());
    EXPECT_TRUE(near(secondCalls.back(), kBlendedBlue));
    EXPECT_EQ(panel->received.size(), 1u) << "the first panel is no longer the receiver";
    EXPECT_EQ(firstCalls.size(), 1u);
    EXPECT_EQ(loupe->center(), inRoot(onBlue));
    EXPECT_TRUE(near(loupe->color(), kBlendedBlue));

    // Lifting on the canvas ends the picking; the panel keeps its colour.
    up(onBlue);
    EXPECT_FALSE(screen->colorPicking().isPickingUpColor);
    EXPECT_FALSE(screen->colorPicking().pickerIndicator);
    EXPECT_EQ(loupe->superview(), nullptr);
    EXPECT_TRUE(screen->editOperationView->isUserInteractionEnabled());
    EXPECT_TRUE(near(second->colorFromPicker(), kBlendedBlue));
    // The test still holds the second panel, so an empty lock means the reference was reset, not
    // that the panel expired.
    EXPECT_FALSE(screen->colorPicking().useColorPickerView.lock());
    EXPECT_FALSE(screen->colorPicking().pickerColorDidChanged);

    // The canvas is the selection frame's again: a drag moves the blue layer.
    const auto before = layerView(1)->trans().tx;
    drag(onBlue, fromCenter(90, 40));
    settle();
    // The drag is purely vertical: ty goes from 0 to 40 while tx keeps its earlier value.
    EXPECT_NEAR(layerView(1)->trans().ty, 40, 1.5);
    EXPECT_NEAR(layerView(1)->trans().tx, before, 1.5);
    EXPECT_EQ(second->received.size(), secondCalls.size());
}

TEST_F(ColorPickingTest, NoColourGivesNoneClearAndAnEmptyLoupeAndAPanEndingOutsideKeepsPicking) {
    std::vector<gfx::Color> calls;
    screen->colorPicking().startColorPicking(panel,
                                             [&](const gfx::Color& colour) { calls.push_back(colour); });
    // Replaced after the start, so the first delivery still came from the original sampler and the
    // empty ones begin with the pan. That is why at least two are required below.
    screen->colorPicking().pickerColorSampler = [](gfx::Point) { return std::optional<gfx::Color>(); };

    const auto inside = fromCenter(-40, 0);
    down(fromCenter(0, 0));
    moveTo(fromCenter(0, 0), inside);
    ASSERT_GE(panel->received.size(), 2u);
    EXPECT_EQ(panel->received.back(), std::nullopt);
    EXPECT_EQ(panel->colorFromPicker(), std::nullopt);
    // The callback takes a plain colour and cannot carry an absent one, so it gets clear where the
    // panel gets nullopt.
    EXPECT_EQ(calls.back(), gfx::Color::clear());
    ASSERT_TRUE(screen->colorPicking().pickerIndicator);
    EXPECT_EQ(screen->colorPicking().pickerIndicator->color(), std::nullopt);
    EXPECT_EQ(screen->colorPicking().pickerIndicator->center(), inRoot(inside));

    // Off the canvas: nothing is sampled, the loupe stays where it was, and lifting there ends nothing.
    const auto edge = onCanvas({2, 30});
    moveTo(inside, edge);
    // Counted only after the pan reaches the edge, because the moves up to there still deliver.
    const auto received = panel->received.size();
    const auto outside = onCanvas({-6, 30});
    // A single step keeps every sent point off the canvas. Six steps from x 2 to -6 would first
    // send about 0.67, still inside, which would add a sample and shift the loupe.
    moveTo(edge, outside, 1);
    up(outside);
    EXPECT_EQ(panel->received.size(), received);
    EXPECT_TRUE(screen->colorPicking().isPickingUpColor);
    ASSERT_TRUE(screen->colorPicking().pickerIndicator);
    EXPECT_EQ(screen->colorPicking().pickerIndicator->center(), inRoot(edge));
    EXPECT_FALSE(screen->editOperationView->isUserInteractionEnabled());

    // The panel ends it.
    screen->colorPicking().endColorPicking();
    EXPECT_FALSE(screen->colorPicking().pickerIndicator);
    EXPECT_TRUE(screen->editOperationView->isUserInteractionEnabled());
}

TEST_F(ColorPickingTest, WithoutPickingAPanSamplesNothingAndMovesTheLayer) {
    int samples = 0;
    // Counts calls, so a sample taken without a session would show even if its colour reached
    // nobody.
    screen->colorPicking().pickerColorSampler = [&](gfx::Point) {
        ++samples;
        return std::optional<gfx::Color>(gfx::Color::white());
    };
    drag(fromCenter(0, 0), fromCenter(30, 0));
    settle();
    EXPECT_EQ(samples, 0);
    EXPECT_TRUE(panel->received.empty());
    EXPECT_FALSE(screen->colorPicking().pickerIndicator);
    // With no session the same kind of pan belongs to the layer: red starts at 0 and follows the
    // finger by 30.
    EXPECT_NEAR(layerView(0)->trans().tx, 30, 1.5);
}

} // namespace
} // namespace editor::fixtures
