/*
 * Builds in code the view trees of the waiting page and the result page. One shared builder makes
 * and lays out the close button, the picture, the message and the banner; the two interface
 * functions add what differs, hand the parts to the owner and connect the buttons to its methods.
 * With a null owner, or one of another type, the root view is still returned, but nothing is
 * connected.
 */
#include "CartoonInterfaces.h"

#include <ai/CartoonProgressViewController.h>
#include <ai/CartoonResultViewController.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ExitMark.h>
#include <foundation/LayoutMetrics.h>
#include <foundation/ScreenFonts.h>

#include <services/BannerContainerView.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <gfx/Font.h>

#include <initializer_list>

namespace ai {

namespace {

constexpr double kTop = 44;
constexpr double kMargin = 8;
constexpr double kCloseSide = 44;
constexpr double kPictureSide = 220;
constexpr double kMessageWidth = 300;
constexpr double kMessageHeight = 66;
constexpr double kGap = 24;
constexpr double kButtonWidth = 200;
constexpr double kButtonHeight = 48;

// What makePage hands back for the owner. The action button is not among the parts, since the
// function that makes it already holds it. The banner's bottom constraint is included because its
// constant decides whether the banner lies inside the page.
struct Page {
    std::shared_ptr<ui::View> root;
    std::shared_ptr<ui::Button> close;
    std::shared_ptr<ui::ImageView> image;
    std::shared_ptr<ui::Label> message;
    std::shared_ptr<services::BannerContainerView> banner;
    std::shared_ptr<ui::Constraint> bannerBottom;
};

// The parts both pages share, laid out; `below` goes under the message when given.
Page makePage(double pictureSide, const std::shared_ptr<ui::View>& below) {
    Page page;
    page.root = ui::make<ui::View>(foundation::kScreenCanvas);
    page.root->setBackgroundColor(foundation::ColorUtilities::background1());
    page.close = ui::make<ui::Button>();
    foundation::ExitMark::apply(*page.close, "edit_close");
    page.close->setAccessibilityIdentifier("close");
    page.image = ui::make<ui::ImageView>();
    page.image->setContentMode(ui::ContentMode::ScaleAspectFit);
    page.message = ui::make<ui::Label>();
    page.message->setFont(foundation::ScreenFonts::medium(16));
    page.message->setTextColor(foundation::ColorUtilities::text1());
    page.message->setTextAlignment(gfx::TextAlignment::Center);
    page.message->setNumberOfLines(0);
    // Hidden and below the bottom edge until the page shows its banner.
    page.banner = ui::make<services::BannerContainerView>();
    page.banner->setHidden(true);

    std::vector<std::shared_ptr<ui::View>> views{page.close, page.image, page.message, page.banner};
    if (below)
        views.push_back(below);
    // Constraints derived from the autoresizing mask would clash with the explicit ones, so they
    // are turned off for each view. The views also have to be in the tree before activation,
    // because a constraint between two views needs a common ancestor.
    for (const auto& view : views) {
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        page.root->addSubview(view);
    }
    // The offset puts the banner's lower edge one banner height below the page's, so its upper
    // edge just touches the bottom of the page. A constant of 0 would bring it fully into view.
    page.bannerBottom =
        page.banner->bottomAnchor().constraintEqualTo(page.root->bottomAnchor(), foundation::kBannerHeight);
    // The picture's centre is raised by half its side, so its lower edge lies on the middle of the
    // page whatever the side. Counted down from there, the message runs from 24 to 90 and the
    // button, if there is one, from 114 to 162.
    std::vector<std::shared_ptr<ui::Constraint>> constraints{
        page.close->topAnchor().constraintEqualTo(page.root->topAnchor(), kTop),
        page.close->leadingAnchor().constraintEqualTo(page.root->leadingAnchor(), kMargin),
        page.close->widthAnchor().constraintEqualToConstant(kCloseSide),
        page.close->heightAnchor().constraintEqualToConstant(kCloseSide),
        page.image->centerXAnchor().constraintEqualTo(page.root->centerXAnchor()),
        page.image->centerYAnchor().constraintEqualTo(page.root->centerYAnchor(), -pictureSide / 2),
        page.image->widthAnchor().constraintEqualToConstant(pictureSide),
        page.image->heightAnchor().constraintEqualToConstant(pictureSide),
        page.message->topAnchor().constraintEqualTo(page.image->bottomAnchor(), kGap),
        page.message->centerXAnchor().constraintEqualTo(page.root->centerXAnchor()),
        page.message->widthAnchor().constraintEqualToConstant(kMessageWidth),
        // Room for three lines: a label takes the height it is given.
        page.message->heightAnchor().constraintEqualToConstant(kMessageHeight),
        page.banner->leadingAnchor().constraintEqualTo(page.root->leadingAnchor()),
        page.banner->trailingAnchor().constraintEqualTo(page.root->trailingAnchor()),
        page.banner->heightAnchor().constraintEqualToConstant(foundation::kBannerHeight),
        page.bannerBottom,
    };
    if (below) {
        constraints.push_back(below->topAnchor().constraintEqualTo(page.message->bottomAnchor(), kGap));
        constraints.push_back(below->centerXAnchor().constraintEqualTo(page.root->centerXAnchor()));
        constraints.push_back(below->widthAnchor().constraintEqualToConstant(kButtonWidth));
        constraints.push_back(below->heightAnchor().constraintEqualToConstant(kButtonHeight));
    }
    ui::Constraint::activate(constraints);
    return page;
}

} // namespace

// The waiting page passes no view to go under the message, so close is its only button. The image
// view and the label are handed over here because the controller's viewDidLoad starts writing to
// them at once.
std::vector<std::shared_ptr<ui::Object>> cartoonProgressViewControllerInterface(ui::Object* owner) {
    auto page = makePage(kPictureSide, nullptr);
    page.image->layer()->setCornerRadius(12);
    // A corner radius alone does not cut the picture; clipping makes it follow the rounded
    // corners.
    page.image->setClipsToBounds(true);
    if (auto* progress = dynamic_cast<CartoonProgressViewController*>(owner)) {
        progress->imageView = page.image;
        progress->messageLabel = page.message;
        progress->setAdBannerView(page.banner);
        progress->setAdBannerBottom(page.bannerBottom);
        page.close->addTarget(*progress, &CartoonProgressViewController::close,
                              ui::ControlEvent::TouchUpInside);
    }
    return {page.root};
}

// The button is made before the page because makePage places it together with the other parts. Its
// title, and whether it is shown at all, are left to CartoonResultViewController::viewDidLoad,
// which decides by the type of failure.
std::vector<std::shared_ptr<ui::Object>> cartoonResultViewControllerInterface(ui::Object* owner) {
    auto action = ui::make<ui::Button>();
    action->setBackgroundColor(foundation::ColorUtilities::mainColor());
    action->setTitleColor(gfx::Color::white(), ui::ControlState::Normal);
    action->titleLabel()->setFont(foundation::ScreenFonts::bold(16));
    // Half of the height of 48 is 24, which makes both ends of the button half circles.
    action->layer()->setCornerRadius(kButtonHeight / 2);
    action->setAccessibilityIdentifier("action");
    auto page = makePage(160, action);
    if (auto* result = dynamic_cast<CartoonResultViewController*>(owner)) {
        result->imageView = page.image;
        result->messageLabel = page.message;
        result->button = action;
        result->setAdBannerView(page.banner);
        result->setAdBannerBottom(page.bannerBottom);
        page.close->addTarget(*result, &CartoonResultViewController::close, ui::ControlEvent::TouchUpInside);
        action->addTarget(*result, &CartoonResultViewController::buttonClick,
                          ui::ControlEvent::TouchUpInside);
    }
    return {page.root};
}

} // namespace ai
