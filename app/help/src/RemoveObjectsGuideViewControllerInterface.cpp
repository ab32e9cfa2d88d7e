#include "RemoveObjectsGuideViewControllerInterface.h"

#include <help/RemoveObjectsGuideViewController.h>

#include <foundation/BaseButton.h>
#include <foundation/ColorUtilities.h>
#include <foundation/KOAnimationView.h>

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
constexpr double kAnimationSide = kCardWidth - 2 * kInset;
constexpr double kTitleY = kInset + kAnimationSide + 16;
constexpr double kTitleHeight = 24;
constexpr double kDescriptionY = kTitleY + kTitleHeight + 8;
constexpr double kDescriptionHeight = 60; // three lines
constexpr double kButtonWidth = 220;
constexpr double kButtonHeight = 44;
constexpr double kButtonY = kDescriptionY + kDescriptionHeight + 16;
constexpr double kCardHeight = kButtonY + kButtonHeight + 20;
constexpr double kCloseSide = 32;

// Keeps the card in the middle of whatever the host gives the popup.
class GuideRootView : public ui::View {
public:
    using ui::View::View;

    std::shared_ptr<ui::View> card;

protected:
    void layoutSubviews() override {
        View::layoutSubviews();
        card->setBounds({0, 0, kCardWidth, kCardHeight});
        card->setCenter(bounds().center());
    }
};

} // namespace

std::vector<std::shared_ptr<ui::Object>> removeObjectsGuideViewControllerInterface(ui::Object* owner) {
    auto root = ui::make<GuideRootView>(gfx::Rect{0, 0, 390, 844});
    auto card = ui::make<ui::View>(gfx::Rect{0, 0, kCardWidth, kCardHeight});
    card->layer()->setCornerRadius(16);
    card->setClipsToBounds(true);
    root->card = card;
    root->addSubview(card);

    auto animationView =
        ui::make<foundation::KOAnimationView>(gfx::Rect{kInset, kInset, kAnimationSide, kAnimationSide});
    animationView->layer()->setCornerRadius(12);
    animationView->setClipsToBounds(true);
    card->addSubview(animationView);

    // The card stays light in both appearances, so its texts are dark in both.
    auto titleLabel = ui::make<ui::Label>(gfx::Rect{kInset, kTitleY, kAnimationSide, kTitleHeight});
    titleLabel->setFont(gfx::Font::systemFont(18, gfx::Font::Weight::Semibold));
    titleLabel->setTextColor(foundation::ColorUtilities::gray10());
    titleLabel->setTextAlignment(gfx::TextAlignment::Center);
    card->addSubview(titleLabel);

    auto subtitleLabel =
        ui::make<ui::Label>(gfx::Rect{kInset, kDescriptionY, kAnimationSide, kDescriptionHeight});
    subtitleLabel->setFont(gfx::Font::systemFont(14));
    subtitleLabel->setTextColor(foundation::ColorUtilities::gray38());
    subtitleLabel->setTextAlignment(gfx::TextAlignment::Center);
    subtitleLabel->setNumberOfLines(3);
    card->addSubview(subtitleLabel);

    auto tryButton = ui::make<foundation::BaseButton>(
        gfx::Rect{(kCardWidth - kButtonWidth) / 2, kButtonY, kButtonWidth, kButtonHeight});
    tryButton->setBackgroundColor(foundation::ColorUtilities::mainColor());
    tryButton->layer()->setCornerRadius(kButtonHeight / 2);
    tryButton->setTitleColor(gfx::Color::white(), ui::ControlState::Normal);
    tryButton->titleLabel()->setFont(gfx::Font::systemFont(16, gfx::Font::Weight::Semibold));
    card->addSubview(tryButton);

    auto closeButton =
        ui::make<foundation::BaseButton>(gfx::Rect{kCardWidth - kCloseSide - 4, 4, kCloseSide, kCloseSide});
    closeButton->setImage(ui::ImageAssets::named("alert_close"), ui::ControlState::Normal);
    card->addSubview(closeButton);

    if (auto* popup = dynamic_cast<RemoveObjectsGuideViewController*>(owner)) {
        popup->containerView = card;
        popup->animationView = animationView;
        popup->titleLabel = titleLabel;
        popup->subtitleLabel = subtitleLabel;
        popup->tryButton = tryButton;
        popup->closeButton = closeButton;
        tryButton->addTarget(*popup, &RemoveObjectsGuideViewController::buttonClick,
                             ui::ControlEvent::TouchUpInside);
        closeButton->addTarget(*popup, &RemoveObjectsGuideViewController::close,
                               ui::ControlEvent::TouchUpInside);
    }
    return {root};
}

} // namespace help
