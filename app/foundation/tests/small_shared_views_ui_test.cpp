/*
 * Checks two small shared views: a button that centres its image and title as one group, and a
 * message bubble that fills itself from a registered interface. Both are built directly and never
 * added to the window.
 */
#include <foundation/BubbleMessageView.h>
#include <foundation/IconButton.h>
#include <foundation/Interfaces.h>
#include <foundation/LanguageUtil.h>

#include <testkit/ScreenTest.h>

#include <ui/ImageView.h>
#include <ui/Label.h>

#include <gtest/gtest.h>

namespace foundation {
namespace {

// Lays its image and title out as the platform would, at fixed widths, so the centring is what is seen.
class FixedPartsButton : public IconButton {
public:
    using IconButton::IconButton;

protected:
    // Left to themselves, the parts would begin at x = 0 and x = 30; only the button's own layout
    // can move them.
    gfx::Rect imageRect(const gfx::Rect&) const override { return {0, 10, 24, 24}; }
    gfx::Rect titleRect(const gfx::Rect&) const override { return {30, 12, 60, 20}; }
};

using SmallSharedViewsTest = testkit::ScreenTest;

TEST_F(SmallSharedViewsTest, AnIconButtonCentresImageAndTitleFourPointsApart) {
    auto button = ui::make<FixedPartsButton>(gfx::Rect{0, 0, 120, 44});
    button->setImage(gfx::Image::fromPixels(gfx::Image::Format::RGBA8, 24, 24,
                                            std::vector<std::uint8_t>(24 * 24 * 4, 255)),
                     ui::ControlState::Normal);
    button->setTitle("Title", ui::ControlState::Normal);
    button->layoutIfNeeded();
    // Image, gap and title take 24 + 4 + 60 = 88 of 120 points, so the group starts at 16 and the
    // title at 16 + 24 + 4 = 44. The y values stay as given.
    EXPECT_EQ(button->imageView()->frame(), (gfx::Rect{16, 10, 24, 24}));
    EXPECT_EQ(button->titleLabel()->frame(), (gfx::Rect{44, 12, 60, 20}));
}

TEST_F(SmallSharedViewsTest, TheBubbleLoadsItsInterfaceAndShowsThePreciseHint) {
    // Must come before the bubble is made, since it loads its content from the registered
    // interfaces.
    registerInterfaces();
    auto bubble = ui::make<BubbleMessageView>(gfx::Rect{0, 0, 200, 50});
    ASSERT_TRUE(bubble->mainContentView());
    auto label = bubble->messageLabel.lock();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), LanguageUtil::stringWithKey("hint_precise"));
    // Rules out a lookup that merely hands the key back.
    EXPECT_NE(label->text(), "hint_precise");
}

} // namespace
} // namespace foundation
