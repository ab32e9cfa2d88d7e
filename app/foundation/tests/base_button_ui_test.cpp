/*
 * Checks a button whose touch area and inner placement can be set apart from its frame. Edge
 * insets move the limits used by pointInside, first asked directly and then through real taps in a
 * window. Fixed rectangles take the place of the computed image and title frames until they are
 * cleared.
 */
#include <foundation/BaseButton.h>

#include <host/HeadlessHost.h>

#include <ui/ImageView.h>
#include <ui/Label.h>

#include <gfx/Image.h>

#include <gtest/gtest.h>

namespace foundation {

TEST(BaseButton, EdgeInsetsSetTheTouchArea) {
    struct Case {
        gfx::EdgeInsets insets;
        gfx::Point point;
        bool inside;
    };
    // The button's bounds are (0, 0, 60, 30).
    const Case cases[] = {
        {{}, {0, 0}, true},
        {{}, {59.9, 29.9}, true},
        {{}, {-1, 10}, false},
        {{-10, -10, -10, -10}, {-10, -10}, true},
        {{-10, -10, -10, -10}, {69.5, 39.5}, true},
        {{-10, -10, -10, -10}, {-10.5, 10}, false},
        {{-10, -10, -10, -10}, {30, 40.5}, false},
        {{5, 5, 5, 5}, {3, 15}, false},
        {{5, 5, 5, 5}, {30, 15}, true},
        {{0, -20, 0, 0}, {-15, 15}, true},
        {{0, -20, 0, 0}, {75, 15}, false},
    };
    auto button = ui::make<BaseButton>();
    button->setFrame({100, 100, 60, 30});
    EXPECT_EQ(button->edgeInsets(), gfx::EdgeInsets{});
    for (const auto& c : cases) {
        button->setEdgeInsets(c.insets);
        EXPECT_EQ(button->pointInside(c.point, nullptr), c.inside) << c.point.x << ", " << c.point.y;
    }
}

TEST(BaseButton, EnlargedAreaTakesTapsOutsideTheBounds) {
    host::HeadlessHost host({390, 844}, 2);
    auto button = ui::make<BaseButton>();
    button->setFrame({100, 100, 60, 30});
    host.window().addSubview(button);
    int taps = 0;
    button->addAction(ui::ControlEvent::TouchUpInside, [&](ui::Control&) { ++taps; });
    // This point lies 5 points above and left of the button, so it misses until the insets move
    // the area's corner to (90, 90). The later tap at x = 88 is still outside.
    host.tap({95, 95});
    EXPECT_EQ(taps, 0);
    button->setEdgeInsets({-10, -10, -10, -10});
    host.tap({95, 95});
    EXPECT_EQ(taps, 1);
    host.tap({88, 95});
    EXPECT_EQ(taps, 1);
}

TEST(BaseButton, FixedRectanglesReplaceTheImageAndTitlePlacement) {
    host::HeadlessHost host({390, 844}, 2);
    auto button = ui::make<BaseButton>();
    button->setFrame({0, 0, 100, 60});
    button->setTitle("Save", ui::ControlState::Normal);
    const std::vector<std::uint8_t> white(4 * 20 * 20, 255);
    button->setImage(gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 20, 20, white),
                     ui::ControlState::Normal);
    host.window().addSubview(button);
    host.runTurns();
    const gfx::Rect content = button->contentRect(button->bounds());
    // Recorded before any override, since it is the value that clearing the rectangle has to bring
    // back.
    const gfx::Rect defaultImage = button->imageRect(content);
    EXPECT_EQ(button->imageView()->frame(), defaultImage);

    button->setImageRect(gfx::Rect{10, 5, 30, 30});
    button->setTitleRect(gfx::Rect{10, 40, 80, 15});
    host.runTurns();
    EXPECT_EQ(button->imageRect(content), (gfx::Rect{10, 5, 30, 30}));
    EXPECT_EQ(button->imageView()->frame(), (gfx::Rect{10, 5, 30, 30}));
    EXPECT_EQ(button->titleLabel()->frame(), (gfx::Rect{10, 40, 80, 15}));

    // Clearing the override is enough; the next turn lays the image out by the default rule again.
    button->setImageRect(std::nullopt);
    host.runTurns();
    EXPECT_EQ(button->imageView()->frame(), defaultImage);
}

} // namespace foundation
