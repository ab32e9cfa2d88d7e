/*
 * Builds the cartoon guide's popup card in code and connects it to its owner. The layout is fixed:
 * each vertical position is derived from the one above it and the card's height from the last, so
 * changing one height moves everything below it. The labels and the button get fonts and colours
 * here but no texts, which the owner sets when its view loads.
 */
#include "CartoonGuideViewControllerInterface.h"

#include <help/CartoonGuideView.h>
#include <help/CartoonGuideViewController.h>

#include <foundation/BaseButton.h>
#include <foundation/ColorUtilities.h>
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
// 300 - 2 * 16 = 268, the width shared by the title, the subtitle and the row of captions.
constexpr double kInner = kCardWidth - 2 * kInset;
constexpr double kAnimationSide = 180;
constexpr double kAnimationY = 24;
// 24 + 180 + 12 = 216, which puts the subtitle at 244.
constexpr double kTitleY = kAnimationY + kAnimationSide + 12;
constexpr double kSubtitleY = kTitleY + 28;
constexpr int kSubtitleLines = 3;
constexpr double kSubtitleHeight = 60;
// A title or caption longer than its line shrinks this far before it would be cut.
constexpr double kShrinkLimit = 0.7;
// 244 + 60 + 12 = 316. The subtitle's height is reserved in full, so a shorter text leaves a gap
// and does not move the captions.
constexpr double kCaptionY = kSubtitleY + kSubtitleHeight + 12;
constexpr double kCaptionHeight = 20;
constexpr double kButtonWidth = 220;
constexpr double kButtonHeight = 44;
constexpr double kButtonY = kCaptionY + kCaptionHeight + 16;
// The button starts at 316 + 20 + 16 = 352, so the card is 352 + 44 + 20 = 416 high.
constexpr double kCardHeight = kButtonY + kButtonHeight + 20;

} // namespace

std::vector<std::shared_ptr<ui::Object>> cartoonGuideViewControllerInterface(ui::Object* owner) {
    auto [root, card] = foundation::PopupCard::make({kCardWidth, kCardHeight}, 16);

    // Centred in the card: (300 - 180) / 2 = 60 from its left edge.
    auto animation = ui::make<CartoonGuideView>(
        gfx::Rect{(kCardWidth - kAnimationSide) / 2, kAnimationY, kAnimationSide, kAnimationSide});
    card->addSubview(animation);

    const auto dark = foundation::ColorUtilities::gray10();
    const auto grey = foundation::ColorUtilities::gray38();
    // The card stays light in both appearances, so its texts are dark in both.
    using foundation::PopupCard;
    auto titleLabel = PopupCard::makeLabel({kInset, kTitleY, kInner, 24},
                                           gfx::Font::systemFont(18, gfx::Font::Weight::Semibold), dark, 1);
    titleLabel->setAdjustsFontSizeToFitWidth(true);
    // The 18 point title may go down to 12.6 points before it is cut.
    titleLabel->setMinimumScaleFactor(kShrinkLimit);
    auto subtitleLabel = PopupCard::makeLabel({kInset, kSubtitleY, kInner, kSubtitleHeight},
                                              gfx::Font::systemFont(14), grey, kSubtitleLines);
    // Three equal columns of about 89.3 with no gap between them; the last one starts at about 16
    // + 2 * 89.3 = 194.7 and ends at the right inset, 284.
    const double captionWidth = kInner / 3;
    auto caption = [&](int index) {
        return PopupCard::makeLabel({kInset + index * captionWidth, kCaptionY, captionWidth, kCaptionHeight},
                                    gfx::Font::systemFont(12, gfx::Font::Weight::Medium), grey, 1);
    };
    auto sideFaceLabel = caption(0);
    auto maskTheFaceLabel = caption(1);
    auto unclearLabel = caption(2);
    // The captions have one narrow line each, so long translations shrink as the title does.
    for (const auto& label : {sideFaceLabel, maskTheFaceLabel, unclearLabel}) {
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumScaleFactor(kShrinkLimit);
    }
    for (const auto& label : {titleLabel, subtitleLabel, sideFaceLabel, maskTheFaceLabel, unclearLabel})
        card->addSubview(label);

    auto button =
        PopupCard::makePillButton({(kCardWidth - kButtonWidth) / 2, kButtonY, kButtonWidth, kButtonHeight});
    button->titleLabel()->setFont(gfx::Font::systemFont(16, gfx::Font::Weight::Semibold));
    card->addSubview(button);

    // Added after the other subviews, so it lies above them wherever they overlap.
    auto closeButton = PopupCard::makeCloseButton(kCardWidth, 4);
    card->addSubview(closeButton);

    // A null owner or one of another class leaves the outlets and both button actions unconnected;
    // the card is still built and returned.
    if (auto* guide = dynamic_cast<CartoonGuideViewController*>(owner)) {
        guide->closeButton = closeButton;
        guide->containerView = card;
        guide->button = button;
        guide->unclearLabel = unclearLabel;
        guide->maskTheFaceLabel = maskTheFaceLabel;
        guide->sideFaceLabel = sideFaceLabel;
        guide->subtitleLabel = subtitleLabel;
        guide->titleLabel = titleLabel;
        button->addTarget(*guide, &CartoonGuideViewController::gotIt, ui::ControlEvent::TouchUpInside);
        closeButton->addTarget(*guide, &CartoonGuideViewController::close, ui::ControlEvent::TouchUpInside);
    }
    // Only the root is returned; the card's contents stay alive as its subviews, whether or not an
    // owner took them as outlets.
    return {root};
}

} // namespace help
