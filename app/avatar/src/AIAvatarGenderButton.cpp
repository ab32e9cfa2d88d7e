/*
 * Styles a button as a rounded, softly shadowed card with a check mark beside its title. Setup
 * runs once at initialization; later, each change of the selected flag updates the border and the
 * check mark together.
 */
#include <avatar/AIAvatarGenderButton.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ScreenFonts.h>

#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <gfx/Font.h>

namespace avatar {

namespace {

constexpr double kSideInset = 24;
constexpr double kTitleInset = 16;
constexpr double kCornerRadius = 16;

const char* checkImage(bool selected) {
    return selected ? "ai_avatar_gender_check" : "ai_avatar_gender_uncheck";
}

} // namespace

void AIAvatarGenderButton::initialize() {
    ui::Button::initialize();
    setup();
}

void AIAvatarGenderButton::setup() {
    setContentEdgeInsets({0, kSideInset, 0, kSideInset});
    // Only the left side is inset, which moves the title away from the check mark.
    setTitleEdgeInsets({0, kTitleInset, 0, 0});
    setTitleColor(foundation::ColorUtilities::text1(), ui::ControlState::Normal);
    titleLabel()->setFont(foundation::ScreenFonts::bold(18));
    setImage(ui::ImageAssets::named(checkImage(false)), ui::ControlState::Normal);
    setImage(ui::ImageAssets::named(checkImage(true)), ui::ControlState::Selected);
    setBackgroundColor(foundation::ColorUtilities::background1());
    layer()->setCornerRadius(kCornerRadius);
    layer()->setBorderColor(foundation::ColorUtilities::mainColor());
    // The border colour is fixed, and the width alone shows or hides the border: 0 means
    // unselected. setSelected() follows the same rule.
    layer()->setBorderWidth(isSelected() ? kSelectedBorderWidth : 0);
    layer()->setShadowColor(gfx::Color::black());
    layer()->setShadowOffset({0, 8});
    layer()->setShadowOpacity(0.05);
    layer()->setShadowRadius(8);
    setAdjustsImageWhenHighlighted(false);
}

void AIAvatarGenderButton::setSelected(bool selected) {
    ui::Button::setSelected(selected);
    layer()->setBorderWidth(selected ? kSelectedBorderWidth : 0);
    // The picture for the normal state is replaced as well, so it follows the flag; deselecting
    // has to put the unchecked one back.
    setImage(ui::ImageAssets::named(checkImage(selected)), ui::ControlState::Normal);
}

} // namespace avatar
