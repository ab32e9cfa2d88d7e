/*
 * Checks how a slider turns finger movement into values, which changes it reports, and how its
 * thumb and track are laid out. The tests place sliders in a window, find the thumb through the
 * slider's own geometry methods, drag it with simulated fingers and compare the value, the
 * reported values and the subviews' frames. A slider subclass with its own thumb geometry checks
 * that dragging obeys the overridden method.
 */
#include "support/UiTest.h"

#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/Slider.h>

#include <gfx/Image.h>

#include <cmath>
#include <vector>

namespace {

// A plain image with all bytes at 255. The cast comes first so that the product is computed as
// size_t; a size of 24 needs 24 * 24 * 4 = 2304 bytes. The tests tell images apart by pointer, so
// equal content doesn't matter.
std::shared_ptr<gfx::Image> square(int size) {
    std::vector<std::uint8_t> rgba(std::size_t(size) * size * 4, 255);
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, size, size, std::move(rgba));
}

// Moves the thumb's centre from the left edge of the bounds to the right edge,
// as sliders whose thumb overhangs their ends do.
class EdgeSlider : public ui::Slider {
public:
    using Slider::Slider;
    // Keeps the base class's size and vertical position and replaces x. In a 200-point slider from
    // 0 to 1, value 0.5 puts the centre at 100, and value 0 puts it on the left edge with half the
    // thumb outside. The range must not be empty, because it is the divisor.
    gfx::Rect thumbRect(const gfx::Rect& bounds, const gfx::Rect& track, float value) const override {
        gfx::Rect r = Slider::thumbRect(bounds, track, value);
        r.origin.x = bounds.size.width * (value - minimumValue()) / (maximumValue() - minimumValue()) -
                     r.size.width / 2;
        return r;
    }
};

} // namespace

class SliderTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = ui::make<ui::Window>(gfx::Rect{0, 0, 390, 844}, 2.0);
    }
    // Records every value reported through ValueChanged.
    std::shared_ptr<std::vector<float>> record(ui::Slider& slider) {
        // Shared between the caller and the action stored in the slider, so the list stays valid
        // for whichever of them lives longer.
        auto values = std::make_shared<std::vector<float>>();
        slider.addAction(ui::ControlEvent::ValueChanged, [values](ui::Control& sender) {
            values->push_back(static_cast<ui::Slider&>(sender).value());
        });
        return values;
    }
    // The thumb's centre in window coordinates.
    gfx::Point thumbCenter(ui::Slider& slider) {
        gfx::Rect b = slider.bounds();
        // Goes through the overridable thumbRect, so it also finds the thumb of a subclass with
        // its own geometry.
        gfx::Rect thumb = slider.thumbRect(b, slider.trackRect(b), slider.value());
        return slider.convert(gfx::Point{thumb.midX(), thumb.midY()}, nullptr);
    }
    std::shared_ptr<ui::Window> window;
};

TEST_F(SliderTest, ValueFollowsADragAndReportsContinuously) {
    auto slider = ui::make<ui::Slider>(gfx::Rect{50, 100, 228, 31});
    slider->setMinimumValue(0);
    slider->setMaximumValue(100);
    slider->setValue(25);
    window->addSubview(slider);
    auto values = record(*slider);

    Fingers fingers(*window);
    gfx::Point start = thumbCenter(*slider);
    // Grab a little off centre: the thumb keeps that offset under the finger.
    gfx::Point finger{start.x + 6, start.y + 4};
    fingers.down(1, finger);
    EXPECT_TRUE(slider->isTracking());
    const double travel = 228 - 28; // track width minus thumb width
    // The thumb can travel 200 points for a range of 100, so a move of 20 points adds 10: the
    // value goes 35, 45, 55, 65, 75. The thumb's centre stays 6 points left of the finger, as it
    // was when grabbed.
    for (int step = 1; step <= 5; ++step) {
        finger.x += 20;
        fingers.move(1, finger);
        EXPECT_NEAR(slider->value(), 25 + 100 * 20 * step / travel, 1e-3);
        EXPECT_NEAR(thumbCenter(*slider).x, finger.x - 6, 1e-3);
    }
    ASSERT_EQ(values->size(), 5u); // one report per move, while dragging
    EXPECT_FLOAT_EQ(values->back(), slider->value());

    // Beyond the end the value stops at the maximum; moving off the control
    // vertically keeps the drag going.
    fingers.move(1, {finger.x + 400, finger.y + 200});
    EXPECT_EQ(slider->value(), 100);
    fingers.move(1, {finger.x + 500, finger.y + 200}); // no change, no report
    // Five moves inside the range and one that reached the maximum; the move further out changed
    // nothing.
    EXPECT_EQ(values->size(), 6u);
    fingers.up(1, {finger.x + 500, finger.y + 200});
    EXPECT_FALSE(slider->isTracking());
    EXPECT_EQ(values->size(), 6u);
}

TEST_F(SliderTest, DiscontinuousSliderReportsOnceOnLift) {
    auto slider = ui::make<ui::Slider>(gfx::Rect{50, 100, 228, 31});
    slider->setContinuous(false);
    window->addSubview(slider);
    auto values = record(*slider);
    Fingers fingers(*window);
    gfx::Point p = thumbCenter(*slider);
    fingers.down(1, p);
    // Four moves of 30 points add up to 120 of the 200 points of travel, so the single report at
    // the lift is 0.6.
    for (int i = 0; i < 4; ++i)
        fingers.move(1, {p.x += 30, p.y});
    EXPECT_TRUE(values->empty());
    fingers.up(1, p);
    ASSERT_EQ(values->size(), 1u);
    EXPECT_NEAR(values->front(), 120.0 / 200.0, 1e-4);
}

TEST_F(SliderTest, OnlyTouchesNearTheThumbStartADrag) {
    auto slider = ui::make<ui::Slider>(gfx::Rect{50, 100, 228, 31});
    window->addSubview(slider);
    auto values = record(*slider);
    Fingers fingers(*window);
    gfx::Point far{250, 115}; // on the track, far right of the thumb at 0
    fingers.down(1, far);
    // The decision falls when the finger goes down, so the later moves of this touch have no
    // effect.
    EXPECT_FALSE(slider->isTracking());
    fingers.move(1, {270, 115});
    fingers.up(1, {270, 115});
    EXPECT_EQ(slider->value(), 0);
    EXPECT_TRUE(values->empty());
    // Setting the value from code reports nothing either.
    slider->setValue(0.5);
    EXPECT_TRUE(values->empty());
}

TEST_F(SliderTest, ValueStaysWithinTheRange) {
    auto slider = ui::make<ui::Slider>();
    struct Case {
        float min, max, set, expected;
    };
    for (Case c : {Case{0, 1, 2, 1}, Case{0, 1, -1, 0}, Case{-5, 5, 3, 3}, Case{10, 20, 0, 10}}) {
        // Lowering the minimum first lets the new maximum and then the new minimum be set without
        // one passing the other, whatever range the row before left behind.
        slider->setMinimumValue(-1000);
        slider->setMaximumValue(c.max);
        slider->setMinimumValue(c.min);
        slider->setValue(c.set);
        EXPECT_EQ(slider->value(), c.expected);
    }
    // A minimum raised above the maximum carries the maximum (and the value).
    slider->setMinimumValue(50);
    // The last row left a range of 10 to 20 with the value at 10, so all three numbers now meet at
    // 50.
    EXPECT_EQ(slider->maximumValue(), 50);
    EXPECT_EQ(slider->value(), 50);
}

TEST_F(SliderTest, ThumbImagesFollowTheStateAndSizeTheThumb) {
    auto normal = square(24);
    auto dragged = square(30);
    auto disabled = square(20);
    auto slider = ui::make<ui::Slider>(gfx::Rect{50, 100, 200, 40});
    window->addSubview(slider);
    // Looks the view up afresh at each call. The thumb is the last subview, and the cast is
    // unchecked, so this relies on that view being an ImageView.
    auto thumbView = [&] { return std::static_pointer_cast<ui::ImageView>(slider->subviews().back()); };

    EXPECT_EQ(slider->currentThumbImage(), nullptr); // the default knob
    slider->setThumbImage(normal, ui::ControlState::Normal);
    slider->setThumbImage(dragged, ui::ControlState::Highlighted);
    slider->setThumbImage(disabled, ui::ControlState::Disabled);
    EXPECT_EQ(thumbView()->image(), normal);
    EXPECT_EQ(thumbView()->frame().size, (gfx::Size{24, 24}));

    Fingers fingers(*window);
    gfx::Point p = thumbCenter(*slider);
    fingers.down(1, p);
    EXPECT_EQ(slider->currentThumbImage(), dragged);
    fingers.move(1, {p.x + 20, p.y + 100}); // off the control, still dragging
    EXPECT_EQ(thumbView()->image(), dragged);
    // The frame takes the size of the image in use, so the thumb grows from 24 to 30 points while
    // it is held.
    EXPECT_EQ(thumbView()->frame().size, (gfx::Size{30, 30}));
    fingers.up(1, {p.x + 20, p.y + 100});
    EXPECT_EQ(thumbView()->image(), normal);

    slider->setEnabled(false);
    EXPECT_EQ(thumbView()->image(), disabled);
    slider->setSelected(true); // no image for Disabled | Selected: Normal's
    EXPECT_EQ(thumbView()->image(), normal);
}

TEST_F(SliderTest, OverriddenThumbGeometryStaysUnderTheFinger) {
    auto slider = ui::make<EdgeSlider>(gfx::Rect{50, 100, 200, 30});
    window->addSubview(slider);
    slider->setValue(0.5);
    auto values = record(*slider);
    EXPECT_NEAR(thumbCenter(*slider).x, 150, 1e-9);
    Fingers fingers(*window);
    fingers.down(1, {150, 115});
    // From the left edge at 50, the finger is at 150 of 200 points, so the value is 0.75. Had the
    // slider used the default travel of 200 - 28 = 172 points, the same move would give about 0.79
    // and the thumb would drift from the finger.
    fingers.move(1, {200, 115});
    EXPECT_NEAR(slider->value(), 0.75, 1e-6);
    EXPECT_NEAR(thumbCenter(*slider).x, 200, 1e-4);
    fingers.move(1, {50, 115});
    EXPECT_NEAR(slider->value(), 0, 1e-6);
    fingers.up(1, {50, 115});
    EXPECT_EQ(values->size(), 2u);
}

TEST_F(SliderTest, TrackIsSplitAtTheThumbInTheTints) {
    auto slider = ui::make<ui::Slider>(gfx::Rect{0, 0, 200, 30});
    slider->setMinimumTrackTintColor(gfx::Color::rgb(1, 0, 0));
    slider->setMaximumTrackTintColor(gfx::Color::rgb(0, 0, 1));
    slider->setValue(0.5);
    const auto& parts = slider->subviews();
    // Order of the subviews: the track before the thumb, the track after it, then the thumb. The
    // indices below depend on it.
    ASSERT_EQ(parts.size(), 3u);
    // The slider lies at the origin, so this point and the frames of its parts share the same
    // coordinates. At value 0.5 the split is at 100.
    const double split = thumbCenter(*slider).x;
    EXPECT_EQ(parts[0]->frame().maxX(), split);
    EXPECT_EQ(parts[1]->frame().minX(), split);
    EXPECT_EQ(parts[0]->layer()->backgroundColor(), gfx::Color::rgb(1, 0, 0));
    EXPECT_EQ(parts[1]->layer()->backgroundColor(), gfx::Color::rgb(0, 0, 1));
    // The default minimum track follows the tint colour.
    slider->setMinimumTrackTintColor(std::nullopt);
    slider->setTintColor(gfx::Color::rgb(0, 1, 0));
    // Clearing the track's own colour with nullopt makes the slider's tint show there, including a
    // tint set afterwards.
    EXPECT_EQ(parts[0]->layer()->backgroundColor(), gfx::Color::rgb(0, 1, 0));
}
