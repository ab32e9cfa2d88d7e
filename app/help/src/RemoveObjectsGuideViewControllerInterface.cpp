/*
 * Builds the guide popup's views in code: a clear root with a fixed-size card holding the
 * animation, title, description, try button and close button. The vertical positions form a chain
 * of constants, so changing one height moves everything below it and resizes the card. If the
 * owner is a guide controller, its outlets and button actions are connected before the root is
 * returned. The texts stay for the controller to fill in.
 */
#include "RemoveObjectsGuideViewControllerInterface.h"

#include <help/RemoveObjectsGuideViewController.h>

#include <foundation/BaseButton.h>
#include <foundation/ColorUtilities.h>
#include <foundation/KOAnimationView.h>
#include <foundation/PopupCard.h>

#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/View.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

namespace help {

namespace {

constexpr double kCardWidth = 300;
constexpr double kInset = 16;
// The animation is a square of 300 − 2 × 16 = 268 points, and the texts share its width.
constexpr double kAnimationSide = kCardWidth - 2 * kInset;
// The title starts at 16 + 268 + 16 = 300, and the description at 300 + 24 + 8 = 332.
constexpr double kTitleY = kInset + kAnimationSide + 16;
constexpr double kTitleHeight = 24;
constexpr double kDescriptionY = kTitleY + kTitleHeight + 8;
constexpr double kDescriptionHeight = 60; // three lines
constexpr double kButtonWidth = 220;
constexpr double kButtonHeight = 44;
// This gives 332 + 60 + 16 = 408, and so a card height of 408 + 44 + 20 = 472.
constexpr double kButtonY = kDescriptionY + kDescriptionHeight + 16;
constexpr double kCardHeight = kButtonY + kButtonHeight + 20;

} // namespace

std::vector<std::shared_ptr<ui::Object>> removeObjectsGuideViewControllerInterface(ui::Object* owner) {
    using foundation::PopupCard;
    auto [root, card] = PopupCard::make({kCardWidth, kCardHeight}, 16);
    // Clipping keeps the subviews inside the card's rounded corners.
    card->setClipsToBounds(true);

    auto animationView =
        ui::make<foundation::KOAnimationView>(gfx::Rect{kInset, kInset, kAnimationSide, kAnimationSide});
    animationView->layer()->setCornerRadius(12);
    // The corner radius alone would not cut the animation's content; clipping does.
    animationView->setClipsToBounds(true);
    card->addSubview(animationView);

    // The card stays light in both appearances, so its texts are dark in both.
    auto titleLabel = PopupCard::makeLabel({kInset, kTitleY, kAnimationSide, kTitleHeight},
                                           gfx::Font::systemFont(18, gfx::Font::Weight::Semibold),
                                           foundation::ColorUtilities::gray10(), 1);
    card->addSubview(titleLabel);
    auto subtitleLabel =
        PopupCard::makeLabel({kInset, kDescriptionY, kAnimationSide, kDescriptionHeight},
                             gfx::Font::systemFont(14), foundation::ColorUtilities::gray38(), 3);
    card->addSubview(subtitleLabel);

    // The button is centred in the card: (300 − 220) / 2 puts it at x = 40.
    auto tryButton =
        PopupCard::makePillButton({(kCardWidth - kButtonWidth) / 2, kButtonY, kButtonWidth, kButtonHeight});
    tryButton->titleLabel()->setFont(gfx::Font::systemFont(16, gfx::Font::Weight::Semibold));
    card->addSubview(tryButton);

    // Added last, so the close button stays above the animation and can be tapped.
    auto closeButton = PopupCard::makeCloseButton(kCardWidth, 4);
    card->addSubview(closeButton);

    // The cast also accepts subclasses, which is how the enhancer guide gets its outlets. With a
    // null owner or another type the views are still built, but nothing is connected.
    if (auto* popup = dynamic_cast<RemoveObjectsGuideViewController*>(owner)) {
        popup->containerView = card;
        popup->animationView = animationView;
        popup->titleLabel = titleLabel;
        popup->subtitleLabel = subtitleLabel;
        popup->tryButton = tryButton;
        popup->closeButton = closeButton;
        // Both buttons act on a full tap, when the finger lifts inside them.
        tryButton->addTarget(*popup, &RemoveObjectsGuideViewController::buttonClick,
                             ui::ControlEvent::TouchUpInside);
        closeButton->addTarget(*popup, &RemoveObjectsGuideViewController::close,
                               ui::ControlEvent::TouchUpInside);
    }
    // Returning the root is enough, because the view tree holds the card and its subviews.
    return {root};
}

} // namespace help
