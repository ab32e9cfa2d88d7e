/*
 * Builds the views of the waiting page and lays them out with constraints against the root. The
 * picture sits a little above the middle with the message under it, back is at the top left and
 * the ad banner waits out of sight below. If the owner is the progress controller it receives the
 * image, the label, the banner and the banner's bottom constraint, and its back action is
 * attached. For another owner the views are returned unconnected.
 */
#include "AIAvatarProgressViewControllerInterface.h"

#include <avatar/AIAvatarProgressViewController.h>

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

namespace avatar {

namespace {

constexpr double kMargin = 16;
constexpr double kBackSide = 44;
constexpr double kImageWidth = 280;
constexpr double kImageHeight = 373;
constexpr double kImageRadius = 16;
constexpr double kGap = 24;
constexpr double kMessageHeight = 44;
constexpr double kBannerHeight = 50;

} // namespace

std::vector<std::shared_ptr<ui::Object>> aiAvatarProgressViewControllerInterface(ui::Object* owner) {
    // A nominal size: the controller's present gives the view the parent's bounds, and the
    // constraints follow from there.
    auto root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
    root->setBackgroundColor(foundation::ColorUtilities::background1());

    auto back = ui::make<ui::Button>();
    back->setImage(ui::ImageAssets::named("ai_avatar_back"), ui::ControlState::Normal);
    back->setAccessibilityLabel("Back");
    back->setAccessibilityIdentifier("back");

    auto image = ui::make<ui::ImageView>();
    // The whole picture stays visible inside the 280 by 373 frame, with empty bands if its
    // proportions differ.
    image->setContentMode(ui::ContentMode::ScaleAspectFit);
    image->setClipsToBounds(true);
    image->layer()->setCornerRadius(kImageRadius);
    image->setAccessibilityIdentifier("image");

    auto message = ui::make<ui::Label>();
    message->setFont(gfx::Font::namedOrSystem("SFUIText-Medium", 16));
    message->setTextColor(foundation::ColorUtilities::text1());
    message->setTextAlignment(gfx::TextAlignment::Center);
    message->setNumberOfLines(2);
    message->setAccessibilityIdentifier("message");

    // Hidden and below the bottom edge until the page shows its banner.
    auto banner = ui::make<services::BannerContainerView>();
    banner->setHidden(true);

    // Later views lie over earlier ones, so back and the banner stay above the picture. Turning
    // off the autoresizing translation keeps automatic constraints from conflicting with the ones
    // below.
    for (const std::shared_ptr<ui::View>& view :
         std::initializer_list<std::shared_ptr<ui::View>>{image, message, back, banner}) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }

    // An offset equal to the banner's own height of 50 puts its top edge exactly on the root's
    // bottom edge. The constraint is kept in a variable because the page is given it as well.
    auto bannerBottom = banner->bottomAnchor().constraintEqualTo(root->bottomAnchor(), kBannerHeight);
    // Back lands 16 + 28 = 44 from the top and 8 from the left. The picture's centre is raised by
    // 48, and the message hangs 24 below the picture, so it moves along when the picture does.
    ui::Constraint::activate({
        back->topAnchor().constraintEqualTo(root->topAnchor(), kMargin + 28),
        back->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kMargin / 2),
        back->widthAnchor().constraintEqualToConstant(kBackSide),
        back->heightAnchor().constraintEqualToConstant(kBackSide),
        image->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
        image->centerYAnchor().constraintEqualTo(root->centerYAnchor(), -kGap * 2),
        image->widthAnchor().constraintEqualToConstant(kImageWidth),
        image->heightAnchor().constraintEqualToConstant(kImageHeight),
        message->topAnchor().constraintEqualTo(image->bottomAnchor(), kGap),
        message->leadingAnchor().constraintEqualTo(root->leadingAnchor(), kMargin),
        message->trailingAnchor().constraintEqualTo(root->trailingAnchor(), -kMargin),
        message->heightAnchor().constraintEqualToConstant(kMessageHeight),
        banner->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        banner->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        banner->heightAnchor().constraintEqualToConstant(kBannerHeight),
        bannerBottom,
    });

    if (auto* page = dynamic_cast<AIAvatarProgressViewController*>(owner)) {
        page->setAdBannerView(banner);
        // The page gets this very constraint, the one activated above, so changing its constant
        // moves the banner.
        page->setAdBannerBottom(bannerBottom);
        page->imageView = image;
        page->messageLabel = message;
        back->addTarget(*page, &AIAvatarProgressViewController::back, ui::ControlEvent::TouchUpInside);
    }
    return {root};
}

} // namespace avatar
