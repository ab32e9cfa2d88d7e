#include "AIAvatarCropViewControllerInterface.h"

#include <avatar/AIAvatarAspectRatioListView.h>
#include <avatar/AIAvatarCropViewController.h>
#include <avatar/ImageCropView.h>

#include <ai/AIAvatarGenerateButton.h>

#include <foundation/ColorUtilities.h>

#include <services/BannerContainerView.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/Label.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

#include <initializer_list>

namespace avatar {

namespace {

constexpr double kMargin = 16;
constexpr double kBackSide = 44;
constexpr double kTopInset = 44;
constexpr double kGap = 12;
constexpr double kButtonAreaHeight = 80;
constexpr double kBannerHeight = 50;

} // namespace

std::vector<std::shared_ptr<ui::Object>> aiAvatarCropViewControllerInterface(ui::Object* owner) {
    auto root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
    root->setBackgroundColor(foundation::ColorUtilities::background1());

    auto back = ui::make<ui::Button>();
    back->setImage(ui::ImageAssets::named("ai_avatar_back"), ui::ControlState::Normal);
    back->setAccessibilityLabel("Back");
    back->setAccessibilityIdentifier("back");

    auto title = ui::make<ui::Label>();
    title->setFont(gfx::Font::namedOrSystem("SFUIText-Bold", 18));
    title->setTextColor(foundation::ColorUtilities::text1());
    title->setTextAlignment(gfx::TextAlignment::Center);

    auto crop = ui::make<ImageCropView>(gfx::Rect{0, 0, 390, 500});
    crop->setAccessibilityIdentifier("crop");
    auto ratios =
        ui::make<AIAvatarAspectRatioListView>(gfx::Rect{0, 0, 390, AIAvatarAspectRatioListView::kItemHeight});
    auto generate = ui::make<ai::AIAvatarGenerateButton>(gfx::Rect{0, 0, 390, kButtonAreaHeight});

    // Hidden and below the bottom edge until the screen shows its banner.
    auto banner = ui::make<services::BannerContainerView>();
    banner->setHidden(true);

    for (const std::shared_ptr<ui::View>& view :
         std::initializer_list<std::shared_ptr<ui::View>>{crop, back, title, ratios, generate, banner}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }

    auto bannerBottom = banner->bottomAnchor().constraintEqualTo(root->bottomAnchor(), kBannerHeight);
    ui::Constraint::activate({
        back->topAnchor().constraintEqualTo(root->topAnchor(), kTopInset),
        back->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kMargin / 2),
        back->widthAnchor().constraintEqualToConstant(kBackSide),
        back->heightAnchor().constraintEqualToConstant(kBackSide),
        title->centerYAnchor().constraintEqualTo(back->centerYAnchor()),
        title->leadingAnchor().constraintEqualTo(back->trailingAnchor(), kGap),
        title->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -(kMargin / 2 + kBackSide + kGap)),
        title->heightAnchor().constraintEqualToConstant(kBackSide),
        crop->topAnchor().constraintEqualTo(back->bottomAnchor(), kGap),
        crop->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        crop->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        crop->bottomAnchor().constraintEqualTo(ratios->topAnchor(), -kGap),
        ratios->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        ratios->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        ratios->heightAnchor().constraintEqualToConstant(AIAvatarAspectRatioListView::kItemHeight),
        ratios->bottomAnchor().constraintEqualTo(generate->topAnchor(), -kGap),
        generate->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        generate->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        generate->heightAnchor().constraintEqualToConstant(kButtonAreaHeight),
        generate->bottomAnchor().constraintEqualTo(banner->topAnchor()),
        banner->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        banner->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        banner->heightAnchor().constraintEqualToConstant(kBannerHeight),
        bannerBottom,
    });

    if (auto* screen = dynamic_cast<AIAvatarCropViewController*>(owner)) {
        screen->setAdBannerView(banner);
        screen->setAdBannerBottom(bannerBottom);
        screen->titleLabel = title;
        screen->cropImageView = crop;
        screen->aspectRatioListView = ratios;
        screen->generateButton = generate;
        back->addTarget(*screen, &AIAvatarCropViewController::back, ui::ControlEvent::TouchUpInside);
    }
    return {root};
}

} // namespace avatar
