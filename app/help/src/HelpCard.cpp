/*
 * Holds the shared measurements and builders for the help cards. Sizes derive from the screen
 * width through animationWidth, so card, label and animation stay aligned when one margin changes
 * consistently. The functions keep no state; callers own the returned views and start the
 * animations themselves.
 */
#include "HelpCard.h"

#include <foundation/AnimationView.h>
#include <foundation/BaseLabel.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ScreenFonts.h>
#include <foundation/ScreenMetrics.h>

#include <media/AnimationPlayer.h>
#include <media/FolderImageProvider.h>

#include <ui/Layer.h>
#include <ui/View.h>

#include <gfx/AttributedString.h>
#include <gfx/Font.h>
#include <gfx/TextLayout.h>

#include <core/Bundle.h>

#include <string>

namespace help::HelpCard {

namespace {

constexpr double cornerRadius = 8;
// The most height a description is measured within.
constexpr double measureLimit = 100;

} // namespace

double animationWidth() {
    // 76 is the card margin and the inner inset on both sides, 2 × 18 + 2 × 20, so a 375-point
    // screen gives 299. Change it together with cardX and inset.
    return foundation::screenWidth() - 76;
}

double animationHeight() {
    // Keeps the 600 × 800 proportions: a width of 299 gives a height of about 398.7.
    return animationWidth() * 800 / 600;
}

double cardHeight() {
    // For a 375-point screen this is about 398.7 + 60 + 20 = 478.7.
    return animationHeight() + animationY + inset;
}

gfx::Rect animationFrame() {
    return {inset, animationY, animationWidth(), animationHeight()};
}

std::shared_ptr<ui::View> makeCard(double y, double height, const gfx::Color& background) {
    auto card = ui::make<ui::View>(gfx::Rect{cardX, y, foundation::screenWidth() - 2 * cardX, height});
    card->layer()->setCornerRadius(cornerRadius);
    card->setBackgroundColor(background);
    return card;
}

gfx::Font descriptionFont() {
    return foundation::ScreenFonts::regular(14);
}

std::shared_ptr<foundation::BaseLabel> makeDescription(std::string_view key, const gfx::Color& color) {
    const double width = animationWidth();
    auto label = ui::make<foundation::BaseLabel>(gfx::Rect{inset, inset, width, labelHeight});
    label->setNumberOfLines(2);
    const std::string text = foundation::LanguageUtil::stringWithKey(key);
    label->setText(text);
    label->setTextColor(color);
    label->setFont(descriptionFont());
    gfx::TextAttributes attributes;
    attributes.font = descriptionFont();
    // The measuring limit of 100 is above the 40-point label height, so text that is too long
    // shows up as too tall. The font must be the label's own, or the result would not match what
    // is drawn.
    const double needed =
        gfx::TextLayout::measure(gfx::AttributedString(text, attributes), {width, measureLimit}).height;
    if (needed > labelHeight) {
        // Our labels only shrink down to a given fraction; half the size keeps it legible.
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumScaleFactor(0.5);
    } else
        label->setFrame({inset, inset, width, needed + 1});
    return label;
}

void loadAnimation(foundation::AnimationView& view, std::string_view folder, std::string_view name) {
    auto bundle = core::Bundle::main();
    auto images =
        std::make_shared<media::FolderImageProvider>(bundle.bundlePath() / std::string(folder) / "images");
    // The view must have called installAnimationView before this, as the player is dereferenced
    // without a check.
    auto& player = *view.animationView();
    player.setAnimation(media::AnimationPlayer::named(name, folder, bundle, std::move(images)));
    player.setContentMode(ui::ContentMode::ScaleAspectFill);
    player.setLoopMode(media::AnimationView::LoopMode::Loop);
}

} // namespace help::HelpCard
