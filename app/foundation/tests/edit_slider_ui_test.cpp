/*
 * Tests the EditSlider control and the two rows built on it, one with an icon and one with a value
 * label. Touches are sent in window coordinates through the test host, while frames and trigger
 * points are read in the slider's own space, so many expectations include the slider's offset.
 * Other tests set values directly and call sendActions to run the change handlers without a
 * finger. Both rows are also checked for how they look and react when interaction is switched off
 * and on again.
 */
#include <foundation/ColorUtilities.h>
#include <foundation/EditSlider.h>
#include <foundation/SliderWithTypeView.h>
#include <foundation/SliderWithValueView.h>

#include <testkit/ScreenTest.h>

#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Touch.h>
#include <ui/Window.h>

#include <gfx/Image.h>

#include <optional>
#include <vector>

namespace foundation {

namespace {

using Phase = ui::Touch::Phase;

// Resolves both colours in each appearance, so that separately built dynamic colours compare by
// what they show. Checking light alone would miss differences that appear only in dark.
bool sameLook(const gfx::Color& a, const gfx::Color& b) {
    return a.resolved(gfx::UserInterfaceStyle::Light) == b.resolved(gfx::UserInterfaceStyle::Light) &&
           a.resolved(gfx::UserInterfaceStyle::Dark) == b.resolved(gfx::UserInterfaceStyle::Dark);
}

gfx::Color disabledGrey() {
    // Dark comes first: gray38 in dark, gray81 in light.
    return ColorUtilities::dynamic(ColorUtilities::gray38(), ColorUtilities::gray81());
}

class EditSliderTest : public testkit::ScreenTest {
protected:
    // A 300 × 30 slider at (50, 100) in the window.
    std::shared_ptr<EditSlider> addSlider() {
        // Window x is slider x plus 50, and the middle of the slider is at window y 115, the
        // height the drags below use.
        auto slider = ui::make<EditSlider>(gfx::Rect{50, 100, 300, 30});
        window().addSubview(slider);
        runTurns();
        return slider;
    }
    // Touches with the same id form one drag, so Began, Moved and Ended must share m_touchId.
    void touch(Phase phase, gfx::Point point) { host().sendTouches({{m_touchId, phase, point}}); }
    void lift(gfx::Point point) {
        touch(Phase::Ended, point);
        // A new id makes the next Began a separate touch rather than a continuation of this one.
        ++m_touchId;
    }

    std::int64_t m_touchId{1};
};

} // namespace

TEST_F(EditSliderTest, TrackSpansTheWidthAtItsHeightOrThePlatforms) {
    auto slider = addSlider();
    const gfx::Rect bounds{0, 0, 300, 30};
    // An untouched platform slider supplies the default track height, so the test does not depend
    // on a fixed number for it.
    auto plain = ui::make<ui::Slider>(gfx::Rect{0, 0, 300, 30});
    const double platformHeight = plain->trackRect(bounds).size.height;
    EXPECT_EQ(slider->trackRect(bounds), (gfx::Rect{0, 15 - platformHeight / 2, 300, platformHeight}));
    slider->setTrackHeight(2);
    EXPECT_EQ(slider->trackRect(bounds), (gfx::Rect{0, 14, 300, 2}));
    // The track is centred in the bounds passed in, not in the slider's own: 40 / 2 - 1 = 19.
    EXPECT_EQ(slider->trackRect({0, 0, 120, 40}), (gfx::Rect{0, 19, 120, 2}));
}

TEST_F(EditSliderTest, ThumbCentreRunsFromTheLeftEdgeToTheRightEdge) {
    auto slider = addSlider();
    struct Case {
        float minimum, maximum, value;
        double centerX;
    };
    // The centre is (value - minimum) / (maximum - minimum) × 300, so 0 in the range -1 to 1 gives
    // 150. At either end half of the thumb hangs outside the slider.
    for (const Case& c : std::vector<Case>{{0, 1, 0, 0},
                                           {0, 1, 1, 300},
                                           {0, 1, 0.25f, 75},
                                           {-1, 1, 0, 150},
                                           {-100, 100, 100, 300},
                                           {10, 20, 10, 0}}) {
        slider->setMinimumValue(c.minimum);
        slider->setMaximumValue(c.maximum);
        slider->setValue(c.value);
        EXPECT_NEAR(slider->finalFrame().midX(), c.centerX, 1e-4)
            << c.minimum << "…" << c.maximum << " @ " << c.value;
        const gfx::Rect bounds = slider->bounds();
        // Layout code may ask thumbRect while touch code reads finalFrame, so the two must agree
        // exactly.
        EXPECT_EQ(slider->thumbRect(bounds, slider->trackRect(bounds), c.value), slider->finalFrame());
    }
}

TEST_F(EditSliderTest, GrownThumbAreaStartsADragUpToHalfTheExpansionBesideTheThumb) {
    auto slider = addSlider();
    ASSERT_EQ(slider->expandSize(), (gfx::Size{30, 30}));
    slider->setValue(0);
    runTurns();
    // At value 0 the thumb is centred on the slider's left edge, so this point already lies
    // outside the slider's bounds. The expansion of 30 is shared between both sides, 15 each,
    // which is why 16 points away misses and 14 hits.
    const double left = 50 + slider->finalFrame().minX();
    const double y = 115;

    // 16 points left of the thumb: nobody takes the touch, the value stays.
    EXPECT_EQ(window().hitTest({left - 16, y}, nullptr), &window());
    touch(Phase::Began, {left - 16, y});
    touch(Phase::Moved, {left + 60, y});
    lift({left + 60, y});
    EXPECT_EQ(slider->value(), 0);

    // 14 points left: the slider takes it and the thumb follows the finger.
    EXPECT_EQ(window().hitTest({left - 14, y}, nullptr), slider.get());
    touch(Phase::Began, {left - 14, y});
    touch(Phase::Moved, {left + 60, y});
    lift({left + 60, y});
    EXPECT_GT(slider->value(), 0.1f);

    // A hidden slider takes nothing, grown area or not.
    slider->setValue(0);
    slider->setHidden(true);
    EXPECT_EQ(window().hitTest({left - 14, y}, nullptr), &window());
}

TEST_F(EditSliderTest, ThrottleSwallowsMovesShorterThanTheStep) {
    auto slider = addSlider();
    slider->setTriggerStep(0.005); // 1.5 points on 300
    slider->setValue(0.5f);
    runTurns();
    std::vector<float> reported;
    // Collects what gets past the throttle; a swallowed move must leave this list as it was.
    slider->addAction(ui::ControlEvent::ValueChanged,
                      [&](ui::Control&) { reported.push_back(slider->value()); });

    const double y = 115;
    // The thumb is at 50 + 0.5 × 300 = 200, so the drag starts at its centre.
    touch(Phase::Began, {200, y});
    touch(Phase::Moved, {201, y}); // the first move is measured from nothing: passed on
    ASSERT_EQ(reported.size(), 1u);
    ASSERT_TRUE(slider->lastTriggerPoint());
    // The point is kept in slider coordinates: 201 - 50 = 151.
    EXPECT_EQ(slider->lastTriggerPoint()->x, 151);
    touch(Phase::Moved, {202.4, y}); // 1.4 from the last passed on
    // Distance is taken from the last point passed on, 151, and not from the previous move. The
    // two swallowed moves are 2.8 apart, more than a step, yet neither gets through.
    touch(Phase::Moved, {199.6, y}); // 1.4 the other way
    EXPECT_EQ(reported.size(), 1u);
    EXPECT_EQ(slider->lastTriggerPoint()->x, 151);
    // The limit is inclusive: 152.5 - 151 equals the step of 0.005 × 300 = 1.5 and passes.
    touch(Phase::Moved, {202.5, y}); // exactly 1.5
    EXPECT_EQ(reported.size(), 2u);
    EXPECT_EQ(slider->lastTriggerPoint()->x, 152.5);
    lift({202.5, y});

    // The next drag's first move is measured from the last point of the previous one.
    const float before = slider->value();
    // Read from the slider because the last drag moved the thumb, and the new touch has to land on
    // it.
    const double thumbX = 50 + slider->finalFrame().midX();
    touch(Phase::Began, {thumbX, y});
    touch(Phase::Moved, {203.5, y}); // 1 point from 202.5
    EXPECT_EQ(reported.size(), 2u);
    // A swallowed move leaves the value alone as well as sending no action.
    EXPECT_EQ(slider->value(), before);
    touch(Phase::Moved, {210, y});
    EXPECT_EQ(reported.size(), 3u);
    lift({210, y});
}

class SliderWithTypeViewTest : public testkit::ScreenTest {};

TEST_F(SliderWithTypeViewTest, LaysOutIconAndHalfScaleSlider) {
    auto row = ui::make<SliderWithTypeView>(gfx::Rect{0, 0, 200, 40});
    window().addSubview(row);
    runTurns();
    EXPECT_EQ(row->typeImageView()->frame(), (gfx::Rect{0, 16, 24, 24}));
    EXPECT_EQ(row->sliderView()->frame(), (gfx::Rect{32, 16, 163, 24}));
    // The slider is drawn at half scale, so its bounds are twice its frame: 326 by 48 against 163
    // by 24. Distances inside it therefore count double those of the row.
    EXPECT_EQ(row->sliderView()->bounds().size, (gfx::Size{326, 48}));
    // The default sliderValue is not given to the slider until one is stored.
    EXPECT_EQ(row->sliderValue(), 0.5f);
    EXPECT_EQ(row->sliderView()->value(), 0);
    row->setSliderValue(0.3f);
    EXPECT_EQ(row->sliderView()->value(), 0.3f);
}

TEST_F(SliderWithTypeViewTest, LabelShowsHundredthsForNarrowRangesAndUnitsOtherwise) {
    auto row = ui::make<SliderWithTypeView>(gfx::Rect{0, 0, 200, 40});
    window().addSubview(row);
    runTurns();
    struct Case {
        float minimum, maximum, value;
        const char* text;
    };
    // The text drops the fraction towards zero and does not round: 0.257 gives "25", and -0.256
    // gives "-25" where rounding down would give "-26". A range 1 wide shows hundredths, a range
    // of 100 shows whole units.
    for (const Case& c : std::vector<Case>{{0, 1, 0.257f, "25"},
                                           {-0.5f, 0.5f, 0.1f, "10"},
                                           {0, 100, 42.9f, "42"},
                                           {-0.5f, 0.5f, -0.256f, "-25"}}) {
        auto& slider = *row->sliderView();
        slider.setMinimumValue(c.minimum);
        slider.setMaximumValue(c.maximum);
        // Setting the minimum on both sides of the maximum leaves the wanted range in place even
        // if one limit were to push the other on the way.
        slider.setMinimumValue(c.minimum);
        row->setSliderValue(c.value);
        // Runs the change handlers without a touch, so the text and position are updated while the
        // slider is not tracking.
        slider.sendActions(ui::ControlEvent::ValueChanged);
        EXPECT_EQ(row->valueLabel()->text(), c.text);
        // Not tracking a finger: the label is hidden.
        EXPECT_TRUE(row->valueLabel()->isHidden());
        const gfx::Rect frame = slider.frame();
        // The label's centre lies at the value's share of the slider's frame, in row coordinates.
        // For 0.257 in 0 to 1 that is 32 + 0.257 × 163, about 73.9.
        EXPECT_NEAR(row->valueLabel()->center().x,
                    frame.minX() + (c.value - c.minimum) / (c.maximum - c.minimum) * frame.size.width, 1e-3);
        EXPECT_EQ(row->valueLabel()->center().y, 12);
    }
}

TEST_F(SliderWithTypeViewTest, LabelFollowsTheThumbWhileDragged) {
    auto row = ui::make<SliderWithTypeView>(gfx::Rect{20, 100, 200, 40});
    window().addSubview(row);
    row->setSliderValue(0.5f);
    runTurns();
    const gfx::Point thumb = centerOf(*row->sliderView()); // the middle of the slider: its thumb
    host().sendTouches({{1, ui::Touch::Phase::Began, thumb}});
    // At half scale, 30 points in the window are 60 of the slider's own 326.
    host().sendTouches({{1, ui::Touch::Phase::Moved, {thumb.x + 30, thumb.y}}});
    EXPECT_FALSE(row->valueLabel()->isHidden());
    EXPECT_GT(row->sliderValue(), 0.5f);
    EXPECT_EQ(row->valueLabel()->text(), std::to_string(int(row->sliderValue() * 100)));
    // The label stands over the thumb (in the row's space, the thumb at half scale).
    const gfx::Rect thumbInRow = row->sliderView()->convert(row->sliderView()->finalFrame(), row.get());
    EXPECT_NEAR(row->valueLabel()->center().x, thumbInRow.midX(), 0.5);
    // Ends the drag so that no touch is left open when the test finishes.
    host().sendTouches({{1, ui::Touch::Phase::Ended, {thumb.x + 30, thumb.y}}});
}

TEST_F(SliderWithTypeViewTest, TurningInteractionOffDisablesAndGreysTheRow) {
    auto row = ui::make<SliderWithTypeView>(gfx::Rect{0, 0, 200, 40});
    window().addSubview(row);
    // Kept for two checks: the disabled thumb must differ from it, and turning interaction back on
    // must bring it back.
    auto enabledThumb = row->sliderView()->thumbImage(ui::ControlState::Normal);
    ASSERT_TRUE(enabledThumb);
    row->setUserInteractionEnabled(false);
    EXPECT_FALSE(row->isUserInteractionEnabled());
    EXPECT_FALSE(row->sliderView()->isEnabled());
    EXPECT_EQ(row->typeImageView()->tintColor(), ColorUtilities::gray81());
    // The tint read back is a resolved colour, so the row has to update it when the appearance
    // changes, even while disabled.
    window().setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Dark);
    EXPECT_EQ(row->typeImageView()->tintColor(), ColorUtilities::gray38());
    // Returns to the default appearance, because the last tint check expects text1 in its light
    // form.
    window().setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Unspecified);
    auto disabledThumb = row->sliderView()->thumbImage(ui::ControlState::Normal);
    ASSERT_TRUE(disabledThumb);
    EXPECT_NE(disabledThumb, enabledThumb);
    row->setUserInteractionEnabled(true);
    EXPECT_TRUE(row->sliderView()->isEnabled());
    EXPECT_EQ(row->typeImageView()->tintColor(),
              ColorUtilities::text1().resolved(gfx::UserInterfaceStyle::Light));
    EXPECT_EQ(row->sliderView()->thumbImage(ui::ControlState::Normal), enabledThumb);
}

class SliderWithValueViewTest : public testkit::ScreenTest {
protected:
    std::shared_ptr<SliderWithValueView> addView() {
        auto view = ui::make<SliderWithValueView>(gfx::Rect{0, 0, 200, 40});
        window().addSubview(view);
        // The callback is in place before a test touches the value, so m_reported also proves when
        // nothing was reported.
        view->setValueChanged([this](double value) { m_reported.push_back(value); });
        runTurns();
        return view;
    }
    std::vector<double> m_reported;
};

TEST_F(SliderWithValueViewTest, ConfiguresAThrottledThinSliderBesideItsLabel) {
    auto view = addView();
    // On the 170-point slider below, this step lets a move through after 0.85 points.
    EXPECT_EQ(view->sliderView()->triggerStep(), 0.005);
    EXPECT_EQ(view->sliderView()->trackHeight(), 2.0);
    EXPECT_EQ(view->sliderView()->frame(), (gfx::Rect{0, 5, 170, 30}));
    EXPECT_EQ(view->valueLabel()->frame(), (gfx::Rect{180, 0, 30, 40}));
    EXPECT_EQ(view->valueLabel()->text(), "0");
    auto thumb = view->sliderView()->thumbImage(ui::ControlState::Normal);
    ASSERT_TRUE(thumb);
    EXPECT_EQ(thumb->size(), (gfx::Size{24, 24}));
}

TEST_F(SliderWithValueViewTest, ReportsTheValueRoundedDownToHundredths) {
    auto view = addView();
    view->sliderView()->setValue(0.459f);
    view->sliderView()->sendActions(ui::ControlEvent::ValueChanged);
    EXPECT_EQ(view->valueLabel()->text(), "45");
    ASSERT_EQ(m_reported.size(), 1u);
    // The reported value is a float widened to double. Comparing with the double 0.45 would fail,
    // since 0.45f is not exactly that number.
    EXPECT_EQ(m_reported[0], double(0.45f));
}

TEST_F(SliderWithValueViewTest, ResetRestoresTheDefaultWithoutReporting) {
    auto view = addView();
    view->sliderView()->setValue(0.7f);
    view->reset();
    // Until a default is stored, reset goes back to 0. It updates the label itself, because no
    // ValueChanged action is sent that would do so.
    EXPECT_EQ(view->sliderView()->value(), 0);
    EXPECT_EQ(view->valueLabel()->text(), "0");
    view->setDefaultValue(0.3);
    view->reset();
    EXPECT_EQ(view->sliderView()->value(), 0.3f);
    EXPECT_EQ(view->valueLabel()->text(), "30");
    EXPECT_TRUE(m_reported.empty());
}

TEST_F(SliderWithValueViewTest, TurningInteractionOffGreysButKeepsTheSliderEnabled) {
    auto view = addView();
    // Fetches the thumb anew on each call, as the image changes with the enabled state, and reads
    // the middle of its 24 by 24 points.
    auto centre = [&] {
        auto thumb = view->sliderView()->thumbImage(ui::ControlState::Normal);
        return pixelAt(*thumb, 12, 12);
    };
    const testkit::Pixel enabledCentre = centre();
    view->setUserInteractionEnabled(false);
    // Unlike SliderWithTypeView, this row leaves its slider enabled and shows the state through
    // colours and the thumb only.
    EXPECT_TRUE(view->sliderView()->isEnabled());
    EXPECT_TRUE(sameLook(view->sliderView()->maximumTrackTintColor(), disabledGrey()));
    EXPECT_TRUE(sameLook(view->valueLabel()->textColor(), disabledGrey()));
    const testkit::Pixel disabledCentre = centre();
    EXPECT_LT(disabledCentre.r, enabledCentre.r - 10) << "the disabled thumb is greyer";
    view->setUserInteractionEnabled(true);
    // The enabled track is gray81 in both appearances and the disabled one is gray81 only in
    // light, so it is the dark half of sameLook that tells them apart.
    EXPECT_TRUE(sameLook(view->sliderView()->maximumTrackTintColor(), ColorUtilities::gray81()));
    EXPECT_TRUE(sameLook(view->valueLabel()->textColor(), ColorUtilities::text1()));
    EXPECT_EQ(centre(), enabledCentre);
}

} // namespace foundation
