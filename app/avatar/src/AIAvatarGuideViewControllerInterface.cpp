/*
 * Builds the guide's card in code and hands its parts to the controller that owns it. The vertical
 * positions are a chain of constants, each resting on the one above, and the card's height comes
 * out at the end of that chain. Text goes at the top, then a strip of tiles with captions that
 * scrolls sideways, then the button. When the owner is the guide controller, its fields are filled
 * and both buttons are wired to it; for another owner the same views are built and left
 * unconnected.
 */
#include "AIAvatarGuideViewControllerInterface.h"

#include <avatar/AIAvatarGuideViewController.h>

#include <foundation/BaseButton.h>
#include <foundation/ColorUtilities.h>
#include <foundation/PopupCard.h>
#include <foundation/ScreenFonts.h>

#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/ScrollView.h>
#include <ui/View.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

namespace avatar {

namespace {

constexpr double kCardWidth = 320;
constexpr double kInset = 16;
// Leaves 320 - 2 * 16 = 288 points for the title and the subtitle.
constexpr double kInner = kCardWidth - 2 * kInset;
constexpr double kTitleY = 28;
constexpr double kSubtitleY = kTitleY + 30;
constexpr int kSubtitleLines = 3;
constexpr double kSubtitleHeight = 60;
// A title or caption longer than its line shrinks this far before it would be cut.
constexpr double kShrinkLimit = 0.7;
// With the present values the subtitle starts at 58, the strip at 58 + 60 + 16 = 134 and the
// button at 134 + 96 + 20 = 250, which makes the card 314 high. A change to one height moves
// whatever lies below it and resizes the card.
constexpr double kStripY = kSubtitleY + kSubtitleHeight + 16;
constexpr double kTileSide = 72;
constexpr double kTileGap = 10;
constexpr double kCaptionHeight = 20;
constexpr double kStripHeight = kTileSide + 4 + kCaptionHeight;
constexpr double kButtonWidth = 220;
constexpr double kButtonHeight = 44;
constexpr double kButtonY = kStripY + kStripHeight + 20;
constexpr double kCardHeight = kButtonY + kButtonHeight + 20;
// Must stay at five or more while the captions are handed out by the fixed indexes 0 to 4 below.
constexpr int kKinds = 5;

} // namespace

std::vector<std::shared_ptr<ui::Object>> aiAvatarGuideViewControllerInterface(ui::Object* owner) {
    using foundation::PopupCard;
    auto [root, card] = PopupCard::make({kCardWidth, kCardHeight}, 16);

    // The card stays light in both appearances, so its texts are dark in both.
    const auto dark = foundation::ColorUtilities::gray10();
    const auto grey = foundation::ColorUtilities::gray38();
    auto titleLabel =
        PopupCard::makeLabel({kInset, kTitleY, kInner, 24}, foundation::ScreenFonts::semibold(18), dark, 1);
    titleLabel->setAdjustsFontSizeToFitWidth(true);
    titleLabel->setMinimumScaleFactor(kShrinkLimit);
    auto subtitleLabel = PopupCard::makeLabel({kInset, kSubtitleY, kInner, kSubtitleHeight},
                                              foundation::ScreenFonts::regular(14), grey, kSubtitleLines);
    card->addSubview(titleLabel);
    card->addSubview(subtitleLabel);

    // The kinds that do not work, side by side, scrolling when they do not fit.
    auto strip = ui::make<ui::ScrollView>(gfx::Rect{0, kStripY, kCardWidth, kStripHeight});
    strip->setShowsHorizontalScrollIndicator(false);
    strip->setShowsVerticalScrollIndicator(false);
    // Five tiles of 72 and four gaps of 10 make 400 points, wider than the 320 of the card, so the
    // strip scrolls.
    strip->setContentSize({kKinds * kTileSide + (kKinds - 1) * kTileGap, kStripHeight});
    std::vector<std::shared_ptr<ui::Label>> captions;
    for (int i = 0; i < kKinds; ++i) {
        const double x = i * (kTileSide + kTileGap);
        auto tile = ui::make<ui::View>(gfx::Rect{x, 0, kTileSide, kTileSide});
        tile->setBackgroundColor(gfx::Color::grey(0.92));
        tile->layer()->setCornerRadius(8);
        tile->layer()->setBorderWidth(2);
        tile->layer()->setBorderColor(foundation::ColorUtilities::mainColor());
        strip->addSubview(tile);
        // Half a gap is added on both sides, so captions meet without overlapping: the first spans
        // -5 to 77 and the second starts at 77. The bottom edge is 72 + 4 + 20 = 96, exactly the
        // strip's height.
        auto caption =
            PopupCard::makeLabel({x - kTileGap / 2, kTileSide + 4, kTileSide + kTileGap, kCaptionHeight},
                                 foundation::ScreenFonts::medium(12), grey, 1);
        caption->setAdjustsFontSizeToFitWidth(true);
        caption->setMinimumScaleFactor(kShrinkLimit);
        strip->addSubview(caption);
        captions.push_back(caption);
    }
    card->addSubview(strip);

    auto button =
        PopupCard::makePillButton({(kCardWidth - kButtonWidth) / 2, kButtonY, kButtonWidth, kButtonHeight});
    button->titleLabel()->setFont(foundation::ScreenFonts::semibold(16));
    card->addSubview(button);

    auto closeButton = PopupCard::makeCloseButton(kCardWidth, 4);
    card->addSubview(closeButton);

    if (auto* guide = dynamic_cast<AIAvatarGuideViewController*>(owner)) {
        guide->scrollView = strip;
        guide->closeButton = closeButton;
        guide->button = button;
        guide->containerView = card;
        guide->titleLabel = titleLabel;
        guide->subtitleLabel = subtitleLabel;
        // The indexes decide which text stands under which tile, from left to right. The
        // controller sets its texts by field, so reordering the strip means changing these lines
        // and not the order in viewDidLoad.
        guide->smallFaceLabel = captions[0];
        guide->groupShotsLabel = captions[1];
        guide->maskFaceLabel = captions[2];
        guide->nudesLabel = captions[3];
        guide->animalsLabel = captions[4];
        button->addTarget(*guide, &AIAvatarGuideViewController::gotIt, ui::ControlEvent::TouchUpInside);
        closeButton->addTarget(*guide, &AIAvatarGuideViewController::close, ui::ControlEvent::TouchUpInside);
    }
    return {root};
}

} // namespace avatar
