/*
 * Builds the view tree of the failure page in code: a back button, an illustration with a message
 * and a try again button below it, and the banner. The views are created, added to the root and
 * only then constrained, and at the end the owner gets its outlets and actions. Texts, image and
 * the button's visibility are left to the page, which sets them when its view loads.
 */
#include "AIAvatarResultViewControllerInterface.h"

#include <ai/AIAvatarResultViewController.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LayoutMetrics.h>
#include <foundation/PageBanner.h>
#include <foundation/ScreenFonts.h>
#include <foundation/TopBar.h>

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

constexpr double kIllustrationSide = 160;
constexpr double kMessageWidth = 300;
// Three lines of the message's font, as on the cartoon pages: the longest messages take two.
constexpr double kMessageHeight = 66;
constexpr double kGap = 24;
constexpr double kButtonWidth = 200;
constexpr double kButtonHeight = 48;

} // namespace

std::vector<std::shared_ptr<ui::Object>> aiAvatarResultViewControllerInterface(ui::Object* owner) {
    auto root = ui::make<ui::View>(foundation::kScreenCanvas);
    root->setBackgroundColor(foundation::ColorUtilities::background1());

    auto back = foundation::TopBar::makeBackButton();

    auto image = ui::make<ui::ImageView>();
    image->setContentMode(ui::ContentMode::ScaleAspectFit);

    auto message = ui::make<ui::Label>();
    message->setFont(foundation::ScreenFonts::medium(16));
    message->setTextColor(foundation::ColorUtilities::text1());
    message->setTextAlignment(gfx::TextAlignment::Center);
    // Zero means no limit on lines: the text wraps at kMessageWidth, but the fixed kMessageHeight
    // still bounds what can be seen.
    message->setNumberOfLines(0);

    auto tryAgain = ui::make<ui::Button>();
    tryAgain->setBackgroundColor(foundation::ColorUtilities::mainColor());
    tryAgain->setTitleColor(gfx::Color::white(), ui::ControlState::Normal);
    tryAgain->titleLabel()->setFont(foundation::ScreenFonts::bold(16));
    // Half the height, 48 / 2 = 24, makes the ends of the button half circles; it follows if the
    // height changes.
    tryAgain->layer()->setCornerRadius(kButtonHeight / 2);
    tryAgain->setAccessibilityIdentifier("tryAgain");

    auto banner = foundation::PageBanner::make(*root);

    for (const std::shared_ptr<ui::View>& view :
         std::initializer_list<std::shared_ptr<ui::View>>{back, image, message, tryAgain, banner.view}) {
        // Without this the views' frames would turn into constraints of their own and conflict
        // with the ones below. Each view must also be in the root before a constraint ties it to
        // the root or to a sibling.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }

    ui::Constraint::activate(foundation::TopBar::placeBackButton(*back, *root, foundation::kBackButtonTop));
    // Raising the image's centre by half its side, 80, puts its bottom edge on the middle of the
    // page. Measured down from there, the message runs from 24 to 90 and the button from 114 to
    // 162.
    ui::Constraint::activate({
        image->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
        image->centerYAnchor().constraintEqualTo(root->centerYAnchor(), -kIllustrationSide / 2),
        image->widthAnchor().constraintEqualToConstant(kIllustrationSide),
        image->heightAnchor().constraintEqualToConstant(kIllustrationSide),
        message->topAnchor().constraintEqualTo(image->bottomAnchor(), kGap),
        message->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
        message->widthAnchor().constraintEqualToConstant(kMessageWidth),
        message->heightAnchor().constraintEqualToConstant(kMessageHeight),
        tryAgain->topAnchor().constraintEqualTo(message->bottomAnchor(), kGap),
        tryAgain->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
        tryAgain->widthAnchor().constraintEqualToConstant(kButtonWidth),
        tryAgain->heightAnchor().constraintEqualToConstant(kButtonHeight),
    });
    ui::Constraint::activate(banner.placement(*root));

    // The banner, outlets and actions need the real page; with another owner, or null, the views
    // are returned unconnected.
    if (auto* page = dynamic_cast<AIAvatarResultViewController*>(owner)) {
        banner.attach(*page);
        page->imageView = image;
        page->messageLabel = message;
        page->tryButton = tryAgain;
        back->addTarget(*page, &AIAvatarResultViewController::back, ui::ControlEvent::TouchUpInside);
        tryAgain->addTarget(*page, &AIAvatarResultViewController::tryAgain, ui::ControlEvent::TouchUpInside);
    }
    return {root};
}

} // namespace ai
