/*
 * Checks a button's values per state, its touch area, its layout and how its images are drawn.
 * Most tests build a button on its own, change its state or content, and then read its label, its
 * image view or a snapshot of its pixels. Only the touch test puts the button into the fixture's
 * window, because simulated fingers act on a window. Frames are read after layoutIfNeeded(), while
 * titles and colours are expected to be current as soon as the state changes.
 */
#include "support/UiTest.h"
#include <testkit/Pixels.h>

#include <ui/Button.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

#include <gfx/Image.h>

#include <string>
#include <vector>

using namespace testkit;

namespace {

using S = ui::ControlState;

// Makes an opaque image of one colour. Alpha is fixed at 255, whatever the given pixel holds. No
// scale is passed, and the layout tests rely on one pixel measuring one point.
std::shared_ptr<gfx::Image> solid(Pixel colour, int width, int height) {
    std::vector<std::uint8_t> rgba;
    for (int i = 0; i < width * height; ++i)
        rgba.insert(rgba.end(),
                    {std::uint8_t(colour.r), std::uint8_t(colour.g), std::uint8_t(colour.b), 255});
    return gfx::Image::fromBuffer(gfx::Image::Format::RGBA8, width, height, std::move(rgba));
}

// Accepts touches in its bounds grown by `margin` on every side.
class WideButton : public ui::Button {
public:
    double margin{10};
    // A negative inset enlarges the rectangle. With the margin of 10, a button of 24 × 24 accepts
    // points from -10 up to 34 on both axes, in its own coordinates.
    bool pointInside(gfx::Point point, const ui::Event*) const override {
        return bounds().insetBy(-margin, -margin).contains(point);
    }
};

// Places title and image at fixed rectangles, whatever the content.
class FixedButton : public ui::Button {
public:
    // Both overrides ignore the content rectangle they are given, so a frame that matches these
    // numbers can only have come from here.
    gfx::Rect titleRect(const gfx::Rect&) const override { return {36, 14, 40, 16}; }
    gfx::Rect imageRect(const gfx::Rect&) const override { return {8, 10, 24, 24}; }
};

} // namespace

class ButtonTest : public UiTest {
protected:
    // The override hides the base version, so that has to be called explicitly, and it comes
    // before the window is made.
    void SetUp() override {
        UiTest::SetUp();
        window = ui::make<ui::Window>(gfx::Rect{0, 0, 390, 844}, 2.0);
    }
    std::shared_ptr<ui::Window> window;
};

TEST_F(ButtonTest, PerStateValuesFallBackToNormal) {
    auto button = ui::make<ui::Button>();
    // Two separate image objects, so comparing the pointers is enough to tell which state's image
    // is current.
    auto normalImage = solid(red, 4, 4);
    auto selectedImage = solid(blue, 4, 4);
    button->setTitle("normal", S::Normal);
    button->setTitle("selected", S::Selected);
    button->setImage(normalImage, S::Normal);
    button->setImage(selectedImage, S::Selected);
    // The only title colour that is set. White in the table below is therefore what the button
    // uses by itself.
    button->setTitleColor(gfx::Color::rgb(0, 0, 1), S::Disabled);

    // One combination of state flags, with what the button should then show.
    struct Case {
        bool selected, highlighted, enabled;
        std::string title;
        std::shared_ptr<gfx::Image> image;
        gfx::Color colour;
    };
    const gfx::Color white = gfx::Color::white(), blueColour = gfx::Color::rgb(0, 0, 1);
    // Highlighted alone has no values of its own and shows Normal's. Disabled has just a colour,
    // so its title and image come from Normal while the colour is its own: each kind of value
    // falls back separately.
    const Case cases[] = {
        {false, false, true, "normal", normalImage, white},
        {true, false, true, "selected", selectedImage, white},
        {false, true, true, "normal", normalImage, white},
        // Combinations fall back to Normal, not to one of their parts.
        {true, true, true, "normal", normalImage, white},
        {false, false, false, "normal", normalImage, blueColour},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << unsigned(button->state()));
        // All three flags are set for each case, so nothing is left over from the case before.
        button->setSelected(c.selected);
        button->setHighlighted(c.highlighted);
        button->setEnabled(c.enabled);
        EXPECT_EQ(button->currentTitle(), c.title);
        EXPECT_EQ(button->titleLabel()->text(), c.title);
        EXPECT_EQ(button->currentImage(), c.image);
        EXPECT_EQ(button->currentTitleColor(), c.colour);
        EXPECT_EQ(button->titleLabel()->textColor(), c.colour);
    }

    // Clearing the selected title falls back as well; no value at all is none.
    button->setSelected(true);
    // The last case left the button disabled. These calls bring it to Selected alone, the state
    // whose title is removed next.
    button->setHighlighted(false);
    button->setEnabled(true);
    button->setTitle(std::nullopt, S::Selected);
    EXPECT_EQ(button->currentTitle(), "normal");
    EXPECT_EQ(button->currentBackgroundImage(), nullptr);
    // With Normal's title gone too there is nothing left to fall back to, so the title is empty
    // and the label is hidden rather than left blank.
    button->setTitle(std::nullopt, S::Normal);
    EXPECT_EQ(button->currentTitle(), std::nullopt);
    EXPECT_TRUE(button->titleLabel()->isHidden());
}

TEST_F(ButtonTest, AttributedTitleWinsOverThePlainOne) {
    auto button = ui::make<ui::Button>();
    button->setTitle("plain", S::Normal);
    // Set for Highlighted only. The plain title would also apply there by falling back to Normal,
    // so this checks which of the two wins.
    button->setAttributedTitle(gfx::AttributedString("fancy"), S::Highlighted);
    EXPECT_EQ(button->titleLabel()->text(), "plain");
    button->setHighlighted(true);
    EXPECT_EQ(button->titleLabel()->text(), "fancy");
    EXPECT_TRUE(button->titleLabel()->attributedText());
}

TEST_F(ButtonTest, TouchUpInsideFiresOnlyForLiftsInTheTouchArea) {
    auto button = ui::make<WideButton>();
    // The button covers 100 to 124 on both axes. With the margin of 10 it takes touches from 90 to
    // 134, which is what the points below probe.
    button->setFrame({100, 100, 24, 24});
    button->setTitle("up", S::Normal);
    button->setTitle("pressed", S::Highlighted);
    window->addSubview(button);
    int upInside = 0;
    button->addAction(ui::ControlEvent::TouchUpInside, [&](ui::Control&) { ++upInside; });
    Fingers fingers(*window);

    struct Case {
        gfx::Point at;
        int fires;
    };
    // 5 points beyond the edge lies in the grown area; 15 does not.
    for (Case c : {Case{{112, 112}, 1}, Case{{95, 112}, 1}, Case{{112, 129}, 1}, Case{{85, 112}, 0},
                   Case{{112, 140}, 0}}) {
        SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
        // Counts start again for each case, so the expected number is 0 or 1 and not a running
        // total.
        upInside = 0;
        fingers.down(1, c.at);
        // Highlighted while held.
        EXPECT_EQ(button->titleLabel()->text(), c.fires ? "pressed" : "up");
        fingers.up(1, c.at);
        EXPECT_EQ(upInside, c.fires);
        EXPECT_EQ(button->titleLabel()->text(), "up");
        // Puts a second between one touch and the next, so that each case stands as a touch of its
        // own.
        advance(1);
    }
}

TEST_F(ButtonTest, DefaultLayoutCentresImageAndTitleWithInsets) {
    auto button = ui::make<ui::Button>(gfx::Rect{0, 0, 200, 60});
    button->setImage(solid(red, 20, 20), S::Normal);
    button->setTitle("Title", S::Normal);
    button->layoutIfNeeded();
    // The title's natural size depends on the font, so the expected frames are worked out from it
    // instead of being written down as numbers.
    const gfx::Size title = button->titleLabel()->sizeThatFits({0, 0});
    const double group = 20 + title.width;
    const gfx::Rect image = button->imageView()->frame();
    // Image and title are centred as one group. If the title were 40 wide, the group would be 60,
    // the image would start at 70 and the title at 90. Vertically the image sits at 30 - 10 = 20.
    EXPECT_EQ(image, (gfx::Rect{100 - group / 2, 20, 20, 20}));
    EXPECT_EQ(button->titleLabel()->frame(),
              (gfx::Rect{image.maxX(), 30 - title.height / 2, title.width, title.height}));

    // Equal and opposite side insets move a part by their size; content
    // insets move the whole group.
    button->setImageEdgeInsets({0, -10, 0, 10});
    // A left inset of 40 leaves 160 points, whose middle is at 120 instead of 100. The whole group
    // therefore moves by 20, and the image by another -10 from its own insets.
    button->setContentEdgeInsets({0, 40, 0, 0});
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame().minX(), image.minX() - 10 + 20);
    EXPECT_EQ(button->titleLabel()->frame().minX(), image.maxX() + 20);

    // The size that fits includes the content inset of 40. The image's insets of -10 and 10 cancel
    // out and add nothing.
    EXPECT_EQ(button->sizeThatFits({0, 0}), (gfx::Size{40 + group, std::max(20.0, title.height)}));
}

TEST_F(ButtonTest, ImageShrinksToItsInsetArea) {
    auto button = ui::make<ui::Button>(gfx::Rect{0, 0, 60, 60});
    button->setImage(solid(red, 48, 48), S::Normal);
    // 60 - 20 - 20 leaves 20 points each way, less than the image's 48, so the image is scaled
    // down to that area and not left to overflow it.
    button->setImageEdgeInsets({20, 20, 20, 20});
    button->layoutIfNeeded();
    EXPECT_EQ(button->imageView()->frame(), (gfx::Rect{20, 20, 20, 20}));
}

TEST_F(ButtonTest, RectOverridesPlaceTheParts) {
    auto button = ui::make<FixedButton>();
    button->setFrame({0, 0, 120, 44});
    button->setTitle("degree", S::Normal);
    // The image is 10 × 10 but its frame must be 24 × 24: the override decides the size as well as
    // the place.
    button->setImage(solid(red, 10, 10), S::Normal);
    button->layoutIfNeeded();
    EXPECT_EQ(button->titleLabel()->frame(), (gfx::Rect{36, 14, 40, 16}));
    EXPECT_EQ(button->imageView()->frame(), (gfx::Rect{8, 10, 24, 24}));
}

TEST_F(ButtonTest, ImagesFollowTheButtonType) {
    // Both buttons get the same blue image and the same red tint, so any difference in the pixels
    // comes from the button type.
    auto icon = solid(blue, 10, 10);
    auto custom = ui::make<ui::Button>(gfx::Rect{0, 0, 10, 10});
    custom->setImage(icon, S::Normal);
    custom->setTintColor(gfx::Color::rgb(1, 0, 0));
    auto system = ui::make<ui::Button>(ui::Button::Type::System);
    system->setFrame({0, 0, 10, 10});
    system->setImage(icon, S::Normal);
    system->setTintColor(gfx::Color::rgb(1, 0, 0));
    custom->layoutIfNeeded();
    system->layoutIfNeeded();

    // A custom button shows the image's colours, darkened while pressed.
    EXPECT_TRUE(pixelNear(*custom->snapshot(1), 5, 5, blue));
    custom->setHighlighted(true);
    // Blue falls from 255 to somewhere between 100 and 200: clearly darker, but not black. The
    // range leaves the exact amount of dimming open.
    Pixel pressed = pixelAt(*custom->snapshot(1), 5, 5);
    EXPECT_LT(pressed.b, 200);
    EXPECT_GT(pressed.b, 100);
    // Changed while the button is still highlighted, so the undimmed image has to come back
    // without a new press.
    custom->setAdjustsImageWhenHighlighted(false);
    EXPECT_TRUE(pixelNear(*custom->snapshot(1), 5, 5, blue));

    // A system button draws it as a template in its tint, faded while pressed.
    EXPECT_TRUE(pixelNear(*system->snapshot(1), 5, 5, red));
    // The title of a system button takes the tint by default, unlike the white of a custom one.
    EXPECT_EQ(system->currentTitleColor(), system->tintColor());
    system->setHighlighted(true);
    EXPECT_LT(pixelAt(*system->snapshot(1), 5, 5).a, 128);
}

TEST_F(ButtonTest, BackgroundImageFillsTheBoundsBelowTheContent) {
    auto button = ui::make<ui::Button>(gfx::Rect{0, 0, 40, 20});
    button->setBackgroundImage(solid(green, 4, 4), S::Normal);
    button->setImage(solid(red, 10, 10), S::Normal);
    button->layoutIfNeeded();
    auto shot = button->snapshot(1);
    // The background's 4 × 4 pixels are stretched over 40 × 20. The image covers 15 to 25 by 5 to
    // 15, so the corner shows the background and the middle shows the image on top.
    EXPECT_TRUE(pixelNear(*shot, 2, 2, green));
    EXPECT_TRUE(pixelNear(*shot, 20, 10, red));
    // The first subview is the one drawn lowest, so this checks both the order and the size of the
    // background.
    EXPECT_EQ(button->subviews().front()->frame(), button->bounds());
}
