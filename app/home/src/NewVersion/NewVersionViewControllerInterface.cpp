/*
 * Builds the update page's card from fixed frames: a coloured banner on top, a content panel with
 * title, subtitle and update button below it, and a close button above both. The vertical
 * positions are chained constants, so a change to one height moves everything beneath it and
 * resizes the card. Once the tree stands, the outlets and the two button targets are connected if
 * the owner is the page's class.
 */
#include "NewVersionViewControllerInterface.h"

#include <home/NewVersion/NewVersionViewController.h>

#include <foundation/BaseButton.h>
#include <foundation/CardAnimation.h>
#include <foundation/ColorUtilities.h>
#include <foundation/PopupCard.h>
#include <foundation/ScreenFonts.h>

#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/View.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

namespace home {

using foundation::PopupCard;

namespace {

constexpr double kCardWidth = 300;
constexpr double kBannerHeight = 112;
constexpr double kCornerRadius = 16;
// The content overlaps the banner's rounded bottom with its square top.
constexpr double kContentY = kBannerHeight - kCornerRadius;
constexpr double kInset = 20;
// 300 - 40 = 260, the width shared by the title, the subtitle and the button.
constexpr double kInner = kCardWidth - 2 * kInset;
constexpr double kTitleY = 24;
constexpr double kTitleHeight = 26;
// Each position adds up from the one above: 24 + 26 + 8 = 58 here, and 58 + 60 + 20 = 138 for the
// button.
constexpr double kSubtitleY = kTitleY + kTitleHeight + 8;
constexpr double kSubtitleHeight = 60; // three lines
constexpr double kButtonY = kSubtitleY + kSubtitleHeight + 20;
constexpr double kButtonHeight = 44;
// 138 + 44 + 24 = 206; with the content starting at 112 - 16 = 96, the card is 302 high.
constexpr double kContentHeight = kButtonY + kButtonHeight + 24;
constexpr double kCardHeight = kContentY + kContentHeight;

// A rising arrow on the banner: an upgrade waits.
std::shared_ptr<ui::View> makeBanner() {
    auto banner = ui::make<ui::View>(gfx::Rect{0, 0, kCardWidth, kBannerHeight});
    banner->setBackgroundColor(foundation::ColorUtilities::mainColor());
    // This rounds all four corners. The bottom two curve between y 96 and 112, just the strip that
    // the content covers.
    banner->layer()->setCornerRadius(kCornerRadius);
    auto arrow = PopupCard::makeLabel({0, 16, kCardWidth, 64}, foundation::ScreenFonts::bold(48),
                                      gfx::Color::white(), 1);
    arrow->setText("\u2191");
    banner->addSubview(arrow);
    return banner;
}

} // namespace

std::vector<std::shared_ptr<ui::Object>> newVersionViewControllerInterface(ui::Object* owner) {
    auto [root, card] = PopupCard::make({kCardWidth, kCardHeight}, 0);
    card->addSubview(makeBanner());

    // Added after the banner so that it hides the banner's lower corners. Its own bottom corners
    // are rounded later by the mask the page sets in viewDidLayoutSubviews.
    auto content = ui::make<ui::View>(gfx::Rect{0, kContentY, kCardWidth, kContentHeight});
    content->setBackgroundColor(foundation::CardAnimation::cardColor());
    card->addSubview(content);

    const auto dark = foundation::ColorUtilities::gray10();
    const auto grey = foundation::ColorUtilities::gray38();
    auto titleLabel = PopupCard::makeLabel({kInset, kTitleY, kInner, kTitleHeight},
                                           foundation::ScreenFonts::semibold(18), dark, 1);
    auto subtitleLabel = PopupCard::makeLabel({kInset, kSubtitleY, kInner, kSubtitleHeight},
                                              foundation::ScreenFonts::regular(14), grey, 3);
    content->addSubview(titleLabel);
    content->addSubview(subtitleLabel);

    auto button = PopupCard::makePillButton({kInset, kButtonY, kInner, kButtonHeight});
    button->titleLabel()->setFont(foundation::ScreenFonts::semibold(16));
    content->addSubview(button);

    auto closeButton = PopupCard::makeCloseButton(kCardWidth, 6);
    // Added last, so that neither the banner nor the content can cover it or take its taps.
    card->addSubview(closeButton);

    // The page's methods rely on these outlets without checking them, so each one they use has to
    // be assigned here. For another owner, or null, the card is built but its buttons do nothing.
    if (auto* page = dynamic_cast<NewVersionViewController*>(owner)) {
        page->contentView = content;
        page->closeButton = closeButton;
        page->containerView = card;
        page->button = button;
        page->subtitleLabel = subtitleLabel;
        page->titleLabel = titleLabel;
        button->addTarget(*page, &NewVersionViewController::buttonClick, ui::ControlEvent::TouchUpInside);
        closeButton->addTarget(*page, &NewVersionViewController::close, ui::ControlEvent::TouchUpInside);
    }
    return {root};
}

} // namespace home
