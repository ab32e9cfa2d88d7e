#include "AlertViewControllerInterface.h"

#include <foundation/AlertViewController.h>
#include <foundation/ColorUtilities.h>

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
constexpr double kCloseSide = 32;
constexpr double kButtonWidth = 220;
constexpr double kButtonHeight = 48;

// Keeps the card in the middle of whatever area the presentation gives the root.
class AlertRootView : public ui::View {
public:
    using ui::View::View;

    std::shared_ptr<ui::View> card;

protected:
    void layoutSubviews() override {
        View::layoutSubviews();
        gfx::Rect area = bounds();
        card->setBounds({0, 0, kCardWidth, kCardHeight});
        card->setCenter({area.size.width / 2, area.size.height / 2});
    }
};

} // namespace

std::vector<std::shared_ptr<ui::Object>> alertViewControllerInterface(ui::Object* owner) {
    auto root = ui::make<AlertRootView>(gfx::Rect{0, 0, 390, 844});
    auto card = ui::make<ui::View>(gfx::Rect{0, 0, kCardWidth, kCardHeight});
    card->layer()->setCornerRadius(kCardCornerRadius);
    root->card = card;
    root->addSubview(card);

    auto imageView =
        ui::make<ui::ImageView>(gfx::Rect{(kCardWidth - kImageSide) / 2, 28, kImageSide, kImageSide});
    imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    card->addSubview(imageView);

    auto titleLabel = ui::make<ui::Label>(gfx::Rect{kSideMargin, 144, kCardWidth - 2 * kSideMargin, 24});
    titleLabel->setFont(gfx::Font::systemFont(17, gfx::Font::Weight::Semibold));
    titleLabel->setTextColor(ColorUtilities::text1());
    titleLabel->setTextAlignment(gfx::TextAlignment::Center);
    card->addSubview(titleLabel);

    auto subTitleLabel = ui::make<ui::Label>(gfx::Rect{kSideMargin, 174, kCardWidth - 2 * kSideMargin, 60});
    subTitleLabel->setFont(gfx::Font::systemFont(14));
    subTitleLabel->setTextColor(ColorUtilities::text2());
    subTitleLabel->setTextAlignment(gfx::TextAlignment::Center);
    subTitleLabel->setNumberOfLines(0);
    card->addSubview(subTitleLabel);

    auto actionButton =
        ui::make<ui::Button>(gfx::Rect{(kCardWidth - kButtonWidth) / 2, 256, kButtonWidth, kButtonHeight});
    actionButton->setBackgroundColor(ColorUtilities::mainColor());
    actionButton->layer()->setCornerRadius(kButtonHeight / 2);
    actionButton->setTitleColor(gfx::Color::white(), ui::ControlState::Normal);
    card->addSubview(actionButton);

    auto closeButton =
        ui::make<ui::Button>(gfx::Rect{kCardWidth - kCloseSide - 8, 8, kCloseSide, kCloseSide});
    closeButton->setImage(ui::ImageAssets::named("alert_close"), ui::ControlState::Normal);
    card->addSubview(closeButton);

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
