/*
 * Drives the quarter-step slider and the proportion view built around it with synthetic touches,
 * and checks geometry, colours, reported values and feedback. A touch goes from the host through
 * the window's hit test to the slider, which snaps it to a step, moves thumb and mask, and calls
 * its value callback. The proportion view turns that position into a factor, 1 plus the position,
 * and highlights the label that matches. Haptics are swapped for a recording, so ticks can be
 * counted. Values written by code must stay silent, while touches report.
 */
#include <foundation/ColorUtilities.h>
#include <foundation/ProportionSliderView.h>
#include <foundation/SegmentSliderView.h>

#include <testkit/ScreenTest.h>

#include <media/RecordingHaptics.h>

#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/ShapeLayer.h>
#include <ui/Touch.h>
#include <ui/Window.h>

#include <gfx/Font.h>

#include <cmath>
#include <vector>

namespace foundation {

namespace {

using Phase = ui::Touch::Phase;

// Compares what the colours resolve to in light and in dark style, so two colours built
// differently but looking alike count as equal.
bool sameLook(const gfx::Color& a, const gfx::Color& b) {
    return a.resolved(gfx::UserInterfaceStyle::Light) == b.resolved(gfx::UserInterfaceStyle::Light) &&
           a.resolved(gfx::UserInterfaceStyle::Dark) == b.resolved(gfx::UserInterfaceStyle::Dark);
}

// Converts components from 0–1 to 0–255 with rounding, so 0.5 becomes 128. It takes the light
// variant, so it only suits pictures drawn in light style.
testkit::Pixel pixelOf(const gfx::Color& color) {
    auto c = color.components(gfx::UserInterfaceStyle::Light);
    return {int(std::lround(c.red * 255)), int(std::lround(c.green * 255)), int(std::lround(c.blue * 255)),
            int(std::lround(c.alpha * 255))};
}

// Feedback goes to a recording for the test's duration.
class HapticsTest : public testkit::ScreenTest {
protected:
    // Default member initialisers run before the constructor body, so the recording already exists
    // here although it is declared further down.
    HapticsTest() { media::Haptics::setShared(m_haptics); }
    // The shared haptics outlive a single test, so the recording is taken out again.
    ~HapticsTest() override { media::Haptics::setShared(nullptr); }

    void touch(Phase phase, gfx::Point point) { host().sendTouches({{m_touchId, phase, point}}); }
    // Ends the current touch and moves on to a fresh id, so that the next touch-down is a new
    // touch. Moves in between reuse the id and belong to the same touch.
    void lift(gfx::Point point) {
        touch(Phase::Ended, point);
        ++m_touchId;
    }

    std::shared_ptr<media::RecordingHaptics> m_haptics = std::make_shared<media::RecordingHaptics>();
    std::int64_t m_touchId{1};
};

class SegmentSliderTest : public HapticsTest {
protected:
    // A 300 × 22 track at (45, 200).
    std::shared_ptr<SegmentSliderView> addSlider() {
        auto slider = ui::make<SegmentSliderView>(gfx::Rect{45, 200, 300, 22});
        slider->setValueChanged([this](double position) { m_reported.push_back(position); });
        window().addSubview(slider);
        runTurns();
        return slider;
    }
    // The window point at fraction `f` of the track's width, on its centre line.
    static gfx::Point at(double f) { return {45 + 300 * f, 211}; }

    std::vector<double> m_reported;
};

} // namespace

// Snapping is the nearest multiple of 0.25, held within 0 to 1. Halfway values go up: 0.125 is
// half a step and gives 0.25, while 0.124 gives 0. Input outside the range ends at the nearer
// limit, so 3.2 gives 1 and -5 gives 0.
TEST(SegmentSliderSnap, RoundsToTheNearestQuarterWithinTheRange) {
    struct Case {
        double in, out;
    };
    for (const Case& c : std::vector<Case>{{0, 0},
                                           {0.124, 0},
                                           {0.125, 0.25},
                                           {0.37, 0.25},
                                           {0.38, 0.5},
                                           {0.6, 0.5},
                                           {0.625, 0.75},
                                           {0.874, 0.75},
                                           {0.875, 1},
                                           {1, 1},
                                           {3.2, 1},
                                           {-0.01, 0},
                                           {-0.2, 0},
                                           {-5, 0}})
        EXPECT_EQ(SegmentSliderView::snap(c.in), c.out) << c.in;
}

TEST_F(SegmentSliderTest, StartsAtTheSecondStepWithItsDrawingInPlace) {
    auto slider = addSlider();
    EXPECT_EQ(slider->value(), 0.25);
    EXPECT_EQ(slider->accessibilityLabel(), "slider");
    // The 6-point line is centred in the 22-point height: (22 - 6) / 2 = 8. The progress layer has
    // the full width too; the mask is what cuts it off at the value.
    EXPECT_EQ(slider->backgroundLayer()->frame(), (gfx::Rect{0, 8, 300, 6}));
    EXPECT_EQ(slider->progressLayer()->frame(), (gfx::Rect{0, 8, 300, 6}));
    // The mask starts 3 points before the track and ends 3 points past the thumb's centre: at 0.25
    // that centre is 75, so the width is 75 + 6 = 81.
    EXPECT_EQ(slider->maskLayer()->frame(), (gfx::Rect{-3, 0, 81, 22}));
    EXPECT_EQ(slider->indicatorView()->center(), (gfx::Point{75, 11}));
    EXPECT_EQ(slider->indicatorView()->bounds().size, (gfx::Size{22, 22}));
    ASSERT_TRUE(slider->indicatorView()->image());

    // The accent drawing runs up to the position; the rest of the line is grey.
    auto picture = snapshot();
    // Both samples lie clear of the thumb, which covers 11 points on either side of x = 120: they
    // are at 82.5 and 232.5. The last argument leaves some room for drawing differences.
    EXPECT_TRUE(pixelNear(*picture, 45 + 300 * 0.125, 211, pixelOf(ColorUtilities::mainColor()), 12));
    EXPECT_TRUE(pixelNear(*picture, 45 + 300 * 0.625, 211, pixelOf(ColorUtilities::gray81()), 12));
}

TEST_F(SegmentSliderTest, WritingTheValueSnapsWithoutCallbackOrTick) {
    auto slider = addSlider();
    slider->setValue(0.6);
    EXPECT_EQ(slider->value(), 0.5);
    EXPECT_EQ(slider->progressValue(), 0.5);
    EXPECT_EQ(slider->indicatorView()->center(), (gfx::Point{150, 11}));
    // The same rule as at the start: 150 for the position plus 3 points at each end.
    EXPECT_EQ(slider->maskLayer()->frame(), (gfx::Rect{-3, 0, 156, 22}));
    EXPECT_TRUE(m_reported.empty());
    EXPECT_TRUE(m_haptics->calls().empty());
}

TEST_F(SegmentSliderTest, TouchesSnapAndAreReportedEveryTime) {
    auto slider = addSlider();
    // 0.12 is 0.48 of a step and rounds down to 0; 0.13 is 0.52 of a step and rounds up to 0.25.
    touch(Phase::Began, at(0.12));
    lift(at(0.12));
    EXPECT_EQ(slider->value(), 0);
    touch(Phase::Began, at(0.13));
    lift(at(0.13));
    EXPECT_EQ(slider->value(), 0.25);
    EXPECT_EQ(slider->indicatorView()->center(), (gfx::Point{75, 11}));
    // One report for each touch-down and none for the lift, even though the lift happens at the
    // same place.
    EXPECT_EQ(m_reported, (std::vector<double>{0, 0.25}));

    // Up to 10 points beside the track still counts: right of it, above it, left of it.
    touch(Phase::Began, {45 + 300 + 9, 211});
    // A point 9 beyond the right end is 309 / 300 = 1.03 of the width, which is held at 1; 9
    // before the left end is -0.03 and becomes 0.
    lift({45 + 300 + 9, 211});
    EXPECT_EQ(slider->value(), 1);
    touch(Phase::Began, {45 + 150, 200 - 9});
    lift({45 + 150, 200 - 9});
    EXPECT_EQ(slider->value(), 0.5);
    touch(Phase::Began, {45 - 9, 211});
    lift({45 - 9, 211});
    EXPECT_EQ(slider->value(), 0);
    // Beyond the margin the view is not hit (and the hit test does not come back to it).
    EXPECT_EQ(window().hitTest({45 + 300 + 11, 211}, nullptr), &window());
    EXPECT_EQ(window().hitTest({45 + 150, 200 - 11}, nullptr), &window());
    touch(Phase::Began, {45 + 300 + 11, 211});
    lift({45 + 300 + 11, 211});
    EXPECT_EQ(slider->value(), 0);
    // Two reports from the touches on the track and three from those in the margin; the touch
    // beyond the margin added none.
    EXPECT_EQ(m_reported.size(), 5u);
}

// Separates reports from ticks: every touch-down and move is reported, but a tick comes only with
// a touch-down or a changed step. The same gesture runs with and without haptic hardware, where
// the tick is an impact or a system sound respectively, never both.
TEST_F(SegmentSliderTest, TicksOnTouchDownAndOnEachStepChange) {
    for (bool hardware : {true, false}) {
        SCOPED_TRACE(hardware ? "haptics" : "sound");
        m_haptics->clear();
        m_haptics->setSupportsHaptics(hardware);
        m_reported.clear();
        auto slider = addSlider();

        touch(Phase::Began, at(0.26)); // stays at 0.25: still a tick
        touch(Phase::Moved, at(0.3));  // same step: no tick
        touch(Phase::Moved, at(0.45)); // to 0.5: a tick
        touch(Phase::Moved, at(0.55)); // same step
        touch(Phase::Moved, at(0.6));  // same step
        touch(Phase::Moved, at(0.9));  // to 1 in one move: a tick
        lift(at(0.9));
        touch(Phase::Began, at(1.0)); // another touch-down, same position: a tick
        lift(at(1.0));

        // Five events before the first lift change nothing or one step at a time except 0.9, which
        // jumps from 0.5 to 1 and still gives a single entry and a single tick.
        EXPECT_EQ(m_reported, (std::vector<double>{0.25, 0.25, 0.5, 0.5, 0.5, 1, 1}));
        const int ticks = hardware ? m_haptics->impactCount() : m_haptics->soundCount();
        EXPECT_EQ(ticks, 4);
        EXPECT_EQ(hardware ? m_haptics->soundCount() : m_haptics->impactCount(), 0);
        for (const auto& call : m_haptics->calls()) {
            if (call.kind == media::RecordingHaptics::Call::Kind::Impact) {
                EXPECT_EQ(call.style, media::Haptics::ImpactStyle::Light);
            }
            if (call.kind == media::RecordingHaptics::Call::Kind::SystemSound) {
                EXPECT_EQ(call.soundID, 1519);
            }
        }
        // The next round adds a slider at the same place, starting again at 0.25; the old one must
        // not stay in the window with it.
        slider->removeFromSuperview();
    }
}

// Shows the proportion view across the full 390-point width and collects the factors it reports.
// The view starts at x = 0, so horizontal positions inside it are also window positions.
class ProportionSliderTest : public HapticsTest {
protected:
    std::shared_ptr<ProportionSliderView> addView() {
        auto view = ui::make<ProportionSliderView>(gfx::Rect{0, 100, 390, 90});
        view->setValueChanged([this](double factor) { m_reported.push_back(factor); });
        window().addSubview(view);
        runTurns();
        return view;
    }
    // Only the label reading `text` (if any) is highlighted.
    static void expectHighlighted(const ProportionSliderView& view, const std::string& text) {
        // Labels are matched by their text, not by their index, and the others are checked for the
        // plain look. When no label has the text, all of them must be plain.
        for (const auto& label : view.valueLabels()) {
            const bool chosen = label->text() == text;
            EXPECT_TRUE(
                sameLook(label->textColor(), chosen ? ColorUtilities::mainColor() : ColorUtilities::text1()))
                << label->text();
            EXPECT_EQ(label->font(),
                      gfx::Font::namedOrSystem(chosen ? "SFUIText-Bold" : "SFUIText-Medium", 12))
                << label->text();
        }
    }

    std::vector<double> m_reported;
};

TEST_F(ProportionSliderTest, LabelsSitCentredUnderTheirDotsWithTheMarkBesideTheRecommendedOne) {
    auto view = addView();
    const auto& labels = view->valueLabels();
    ASSERT_EQ(labels.size(), 5u);
    const std::vector<std::string> texts{"100%", "125%", "150%", "175%", "200%"};
    EXPECT_EQ(view->sliderView()->frame(), (gfx::Rect{33, 41, 324, 22}));
    for (size_t i = 0; i < labels.size(); ++i) {
        EXPECT_EQ(labels[i]->text(), texts[i]);
        EXPECT_EQ(labels[i]->tag(), int(i));
        // The dots are 81 points apart, so the label centres are 33, 114, 195, 276 and 357.
        EXPECT_NEAR(labels[i]->frame().midX(), 33 + 324 * 0.25 * double(i), 1e-9);
        // The slider ends at 41 + 22 = 63, which leaves a gap of 4 points above the labels.
        EXPECT_EQ(labels[i]->frame().y(), 67);
        EXPECT_EQ(labels[i]->frame().size.height, 14);
        EXPECT_GT(labels[i]->frame().size.width, 0);
    }
    const gfx::Rect mark = view->recommendImageView()->frame();
    EXPECT_EQ(mark.size, (gfx::Size{10, 10}));
    // The mark stands to the left of the 125% label, 2 points away and on the same centre line.
    EXPECT_NEAR(labels[1]->frame().minX() - mark.maxX(), 2, 1e-9);
    EXPECT_NEAR(mark.midY(), labels[1]->frame().midY(), 1e-9);
    ASSERT_TRUE(view->recommendImageView()->image());
    // Before any store, the set-up's look: 125 % highlighted.
    expectHighlighted(*view, "125%");
    EXPECT_EQ(view->defaultValue(), 1.25);
}

TEST_F(ProportionSliderTest, StoringTheDefaultMovesTheThumbAndHighlightsItsLabelSilently) {
    auto view = addView();
    view->setDefaultValue(1.5);
    EXPECT_EQ(view->sliderView()->value(), 0.5);
    // A factor of 1.5 is position 0.5, half of the 324-point track.
    EXPECT_EQ(view->sliderView()->indicatorView()->center().x, 162);
    expectHighlighted(*view, "150%");
    EXPECT_TRUE(view->recommendImageView()->tintColor() ==
                ColorUtilities::text1().resolved(gfx::UserInterfaceStyle::Light));

    // 1.3 snaps to the 125 % step but reads "130%": no label is highlighted, the mark stays plain.
    view->setDefaultValue(1.3);
    // The thumb follows the snapped position, 0.3 to 0.25, whereas the highlight goes by the
    // unsnapped factor; the two can therefore disagree.
    EXPECT_EQ(view->sliderView()->value(), 0.25);
    expectHighlighted(*view, "");
    EXPECT_TRUE(view->recommendImageView()->tintColor() ==
                ColorUtilities::text1().resolved(gfx::UserInterfaceStyle::Light));

    view->setDefaultValue(1.25);
    expectHighlighted(*view, "125%");
    EXPECT_TRUE(view->recommendImageView()->tintColor() ==
                ColorUtilities::mainColor().resolved(gfx::UserInterfaceStyle::Light));
    EXPECT_TRUE(m_reported.empty());
    EXPECT_TRUE(m_haptics->calls().empty());
}

TEST_F(ProportionSliderTest, TouchesReportTheFactorAndHighlightIt) {
    auto view = addView();
    const gfx::Point track = centerOf(*view->sliderView());
    touch(Phase::Began, {33 + 324 * 0.74, track.y});
    touch(Phase::Moved, {33 + 324 * 1.0, track.y});
    lift({33 + 324 * 1.0, track.y});
    // 0.74 snaps to 0.75 and is reported as 1.75, the move to the end as 2.0. The lift adds
    // nothing.
    EXPECT_EQ(m_reported, (std::vector<double>{1.75, 2.0}));
    expectHighlighted(*view, "200%");
    EXPECT_TRUE(view->recommendImageView()->tintColor() ==
                ColorUtilities::text1().resolved(gfx::UserInterfaceStyle::Light));
}

// The view owns the slider and the slider holds the view's callback, so a strong reference in that
// callback would form a cycle and neither would be freed.
TEST_F(ProportionSliderTest, TheTrackDoesNotKeepItsOwnerAlive) {
    std::weak_ptr<ProportionSliderView> weak;
    std::shared_ptr<SegmentSliderView> track;
    {
        auto view = ui::make<ProportionSliderView>(gfx::Rect{0, 0, 390, 90});
        weak = view;
        // Keeps the slider beyond the block, while the only strong reference the test has to the
        // view ends with it.
        track = view->sliderView();
    }
    EXPECT_TRUE(weak.expired());
    // The callback is still set after its owner has gone, so calling it really reaches the code
    // that must cope with the missing view.
    ASSERT_TRUE(track->valueChanged());
    track->valueChanged()(0.5); // the owner is gone: nothing happens
}

} // namespace foundation
