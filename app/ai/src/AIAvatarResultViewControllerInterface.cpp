#include "AIAvatarResultViewControllerInterface.h"

#include <ai/AIAvatarResultViewController.h>

#include <foundation/ColorUtilities.h>

#include <services/BannerContainerView.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

#include <initializer_list>

namespace ai {

namespace {

constexpr double kMargin = 16;
constexpr double kBackSide = 44;
constexpr double kIllustrationSide = 160;
constexpr double kMessageWidth = 300;
constexpr double kGap = 24;
constexpr double kButtonWidth = 200;
constexpr double kButtonHeight = 48;
constexpr double kBannerHeight = 50;

} // namespace

std::vector<std::shared_ptr<ui::Object>> aiAvatarResultViewControllerInterface(ui::Object* owner) {
    auto root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
    root->setBackgroundColor(foundation::ColorUtilities::background1());

    auto back = ui::make<ui::Button>();
    back->setImage(ui::ImageAssets::named("ai_avatar_back"), ui::ControlState::Normal);
    back->setAccessibilityLabel("Back");
    back->setAccessibilityIdentifier("back");

    auto image = ui::make<ui::ImageView>();
    image->setContentMode(ui::ContentMode::ScaleAspectFit);

    auto message = ui::make<ui::Label>();
    message->setFont(gfx::Font::namedOrSystem("SFUIText-Medium", 16));
    message->setTextColor(foundation::ColorUtilities::text1());
    message->setTextAlignment(gfx::TextAlignment::Center);
    message->setNumberOfLines(0);

    auto tryAgain = ui::make<ui::Button>();
    tryAgain->setBackgroundColor(foundation::ColorUtilities::mainColor());
    tryAgain->setTitleColor(gfx::Color::white(), ui::ControlState::Normal);
    tryAgain->titleLabel()->setFont(gfx::Font::namedOrSystem("SFUIText-Bold", 16));
    tryAgain->layer()->setCornerRadius(kButtonHeight / 2);
    tryAgain->setAccessibilityIdentifier("tryAgain");

    // Hidden and below the bottom edge until the page shows its banner.
    auto banner = ui::make<services::BannerContainerView>();
    banner->setHidden(true);

    for (const std::shared_ptr<ui::View>& view :
         std::initializer_list<std::shared_ptr<ui::View>>{back, image, message, tryAgain, banner}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }

    auto bannerBottom = banner->bottomAnchor().constraintEqualTo(root->bottomAnchor(), kBannerHeight);
    ui::Constraint::activate({
        back->topAnchor().constraintEqualTo(root->topAnchor(), kMargin + 28),
        back->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kMargin / 2),
        back->widthAnchor().constraintEqualToConstant(kBackSide),
        back->heightAnchor().constraintEqualToConstant(kBackSide),
        image->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
        image->centerYAnchor().constraintEqualTo(root->centerYAnchor(), -kIllustrationSide / 2),
        image->widthAnchor().constraintEqualToConstant(kIllustrationSide),
        image->heightAnchor().constraintEqualToConstant(kIllustrationSide),
        message->topAnchor().constraintEqualTo(image->bottomAnchor(), kGap),
        message->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
        message->widthAnchor().constraintEqualToConstant(kMessageWidth),
        tryAgain->topAnchor().constraintEqualTo(message->bottomAnchor(), kGap),
        tryAgain->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
        tryAgain->widthAnchor().constraintEqualToConstant(kButtonWidth),
        tryAgain->heightAnchor().constraintEqualToConstant(kButtonHeight),
        banner->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        banner->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        banner->heightAnchor().constraintEqualToConstant(kBannerHeight),
        bannerBottom,
    });

    if (auto* page = dynamic_cast<AIAvatarResultViewController*>(owner)) {
        page->setAdBannerView(banner);
        page->setAdBannerBottom(bannerBottom);
        page->imageView = image;
        page->messageLabel = message;
        page->tryButton = tryAgain;
        back->addTarget(*page, &AIAvatarResultViewController::back, ui::ControlEvent::TouchUpInside);
        tryAgain->addTarget(*page, &AIAvatarResultViewController::tryAgain, ui::ControlEvent::TouchUpInside);
    }
    return {root};
}

} // namespace ai
