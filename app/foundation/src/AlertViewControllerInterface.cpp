/*
 * Builds the alert card's view tree in code, with fixed positions on a 300 by 336 card, and hands
 * the finished views to the alert controller that owns them. The controller's viewDidLoad depends
 * on those assignments.
 */
#include "AlertViewControllerInterface.h"

#include <foundation/AlertViewController.h>
#include <foundation/ColorUtilities.h>
#include <foundation/PopupCard.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/View.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

namespace foundation {

namespace {

constexpr double kCardWidth = 300;
constexpr double kCardHeight = 336;
constexpr double kCardCornerRadius = 16;
constexpr double kImageSide = 100;
constexpr double kSideMargin = 20;
constexpr double kButtonWidth = 220;
constexpr double kButtonHeight = 48;

} // namespace

std::vector<std::shared_ptr<ui::Object>> alertViewControllerInterface(ui::Object* owner) {
    auto [root, card] = PopupCard::make({kCardWidth, kCardHeight}, kCardCornerRadius);

    // Horizontal centring is computed from the widths: (300 - 100) / 2 puts the image at x = 100.
    // Going down, the image ends at 128, the title spans 144 to 168, the subtitle 174 to 234 and
    // the button 256 to 304, so a taller text area needs the rows below it moved.
    auto imageView =
        ui::make<ui::ImageView>(gfx::Rect{(kCardWidth - kImageSide) / 2, 28, kImageSide, kImageSide});
    imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    card->addSubview(imageView);

    // The card stays light in both appearances, so its texts are dark in both.
    auto titleLabel = PopupCard::makeLabel({kSideMargin, 144, kCardWidth - 2 * kSideMargin, 24},
                                           gfx::Font::systemFont(17, gfx::Font::Weight::Semibold),
                                           ColorUtilities::gray10(), 1);
    card->addSubview(titleLabel);
    auto subTitleLabel = PopupCard::makeLabel({kSideMargin, 174, kCardWidth - 2 * kSideMargin, 60},
                                              gfx::Font::systemFont(14), ColorUtilities::gray38(), 0);
    card->addSubview(subTitleLabel);

    auto actionButton =
        PopupCard::makePillButton({(kCardWidth - kButtonWidth) / 2, 256, kButtonWidth, kButtonHeight});
    card->addSubview(actionButton);
    auto closeButton = PopupCard::makeCloseButton(kCardWidth, 8);
    card->addSubview(closeButton);

    // An owner of another type, or a null one, still gets the card back, but nothing is assigned
    // to it. A view added to the card that the controller uses needs its own line here.
    if (auto* alert = dynamic_cast<AlertViewController*>(owner)) {
        alert->containerView = card;
        alert->imageView = imageView;
        alert->titleLabel = titleLabel;
        alert->subTitleLabel = subTitleLabel;
        alert->actionButton = actionButton;
        alert->closeButton = closeButton;
    }
    return {root};
}

} // namespace foundation
