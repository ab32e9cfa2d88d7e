/*
 * Builds the view trees of the three guide pages in code. makePage() makes the parts they share;
 * demoInterface() or the welcome function completes the page, then connects outlets and taps if
 * the owner is the expected controller, and otherwise returns the page unconnected. GuidePageView
 * computes the frames itself and picks one of two layouts by whether it has an action button, so
 * its members must be set before it is laid out.
 */
#include "GuideInterfaces.h"

#include <home/Guide/GuideDemoViewController.h>
#include <home/Guide/GuideWelcomeViewController.h>

#include <foundation/BaseButton.h>
#include <foundation/ColorUtilities.h>
#include <foundation/LayoutMetrics.h>
#include <foundation/ScreenFonts.h>

#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/View.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

#include <algorithm>
#include <string>

namespace home {

namespace {

constexpr double kSide = 24;
constexpr double kTop = 72;
constexpr double kPictureAspect = 1.1; // height over width
constexpr double kActionWidth = 200;
constexpr double kActionHeight = 44;
constexpr double kActionGap = 20;
constexpr double kHandSide = 44;
constexpr double kTitleGap = 36;
constexpr double kTitleHeight = 32;
constexpr double kSubtitleHeight = 44;
constexpr double kNextWidth = 280;
constexpr double kNextHeight = 48;
constexpr double kNextBottom = 56;
constexpr double kLogoWidth = 240;
constexpr double kLogoHeight = 120;

// One page of the guide, laid out from its own size: a picture (or the logo on the welcome page), the
// action button under it with the hand at its right, the title and subtitle, and the next button at
// the bottom.
class GuidePageView : public ui::View {
public:
    using ui::View::View;

    // Layout uses the picture, title, subtitle and next button unchecked. The action and the hand
    // come as a pair: both set on a demo page, both null on the welcome page.
    std::shared_ptr<ui::View> picture;
    std::shared_ptr<ui::Button> action;
    std::shared_ptr<ui::View> hand;
    std::shared_ptr<ui::Label> title;
    std::shared_ptr<ui::Label> subtitle;
    std::shared_ptr<ui::Button> next;

protected:
    void layoutSubviews() override {
        View::layoutSubviews();
        const double width = bounds().size.width;
        const double height = bounds().size.height;
        double y = kTop;
        if (action) {
            // The floor of 0 keeps a page narrower than the two margins (48 points) from getting a
            // negative width. At 375 points the picture is 327 wide and 359.7 tall, so it ends at
            // y = 431.7 and the action button starts at 451.7.
            const double pictureWidth = std::max(width - 2 * kSide, 0.0);
            picture->setFrame({kSide, y, pictureWidth, pictureWidth * kPictureAspect});
            y = picture->frame().maxY() + kActionGap;
            action->setFrame({(width - kActionWidth) / 2, y, kActionWidth, kActionHeight});
            // Centred on the button's right edge, with its top 4 points above the button's middle:
            // on a page 375 wide the button spans x 87.5 to 287.5 and the hand starts at 265.5,
            // half over it.
            hand->setFrame(
                {action->frame().maxX() - kHandSide / 2, action->frame().midY() - 4, kHandSide, kHandSide});
            y = action->frame().maxY() + kTitleGap;
        } else {
            // The welcome page starts at a share of the height instead of a fixed top: at 812
            // points the logo begins at 243.6 and the title at 243.6 + 120 + 36 = 399.6.
            y = height * 0.3;
            picture->setFrame({(width - kLogoWidth) / 2, y, kLogoWidth, kLogoHeight});
            y = picture->frame().maxY() + kTitleGap;
        }
        title->setFrame({kSide, y, std::max(width - 2 * kSide, 0.0), kTitleHeight});
        subtitle->setFrame(
            {kSide, title->frame().maxY() + 8, std::max(width - 2 * kSide, 0.0), kSubtitleHeight});
        // Measured up from the bottom edge, independent of y above: on a page 812 tall it starts
        // at 812 - 56 - 48 = 708.
        next->setFrame(
            {(width - kNextWidth) / 2, height - kNextBottom - kNextHeight, kNextWidth, kNextHeight});
    }
};

std::shared_ptr<ui::Label> makeLabel(gfx::Font font, gfx::Color color, int lines) {
    auto label = ui::make<ui::Label>();
    label->setFont(std::move(font));
    label->setTextColor(color);
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setNumberOfLines(lines);
    return label;
}

std::shared_ptr<ui::Button> makeButton(const char* background, gfx::Color titleColor) {
    auto button = ui::make<foundation::BaseButton>();
    button->setBackgroundImage(ui::ImageAssets::named(background), ui::ControlState::Normal);
    button->setTitleColor(titleColor, ui::ControlState::Normal);
    button->titleLabel()->setFont(foundation::ScreenFonts::semibold(16));
    return button;
}

// Adds no subviews itself: the callers do, once they have the picture, because the order of adding
// decides what lies on top. The canvas is only the starting size; layout follows the page's
// current bounds.
std::shared_ptr<GuidePageView> makePage() {
    auto page = ui::make<GuidePageView>(foundation::kScreenCanvas);
    page->setBackgroundColor(gfx::Color::white());
    page->title = makeLabel(foundation::ScreenFonts::bold(24), foundation::ColorUtilities::black1(), 1);
    page->subtitle = makeLabel(foundation::ScreenFonts::regular(15), foundation::ColorUtilities::gray38(), 2);
    page->next = makeButton("guide_button_bg_normal", foundation::ColorUtilities::black1());
    return page;
}

std::shared_ptr<GuidePageView> makeDemoPage(const std::string& beforeImage) {
    auto page = makePage();
    auto picture = ui::make<ui::ImageView>(ui::ImageAssets::named(beforeImage));
    // Aspect fill can spill over the frame, so clipping is needed; it also cuts the picture to the
    // rounded corners.
    picture->setContentMode(ui::ContentMode::ScaleAspectFill);
    picture->setClipsToBounds(true);
    picture->layer()->setCornerRadius(20);
    page->picture = picture;
    page->action = makeButton("guide_button_bg", gfx::Color::white());
    page->hand = ui::make<ui::ImageView>(ui::ImageAssets::named("guide_hand"));
    // The hand comes last so that it is drawn over the action button it overlaps.
    for (const auto& part : std::initializer_list<std::shared_ptr<ui::View>>{
             page->picture, page->title, page->subtitle, page->next, page->action, page->hand})
        page->addSubview(part);
    return page;
}

// The owner's own before picture wins; `beforeImage` is used only when the owner is null or no
// GuideDemoViewController.
std::vector<std::shared_ptr<ui::Object>> demoInterface(ui::Object* owner, const char* beforeImage) {
    auto* demo = dynamic_cast<GuideDemoViewController*>(owner);
    auto page = makeDemoPage(demo ? demo->content().beforeImage : beforeImage);
    if (demo) {
        demo->subtitleLabel = page->subtitle;
        demo->titleLabel = page->title;
        demo->nextButton = page->next;
        // This cast and the picture's below are unchecked and hold because makeDemoPage() makes
        // both as image views; a change of type there must be matched here.
        demo->tapImageView = std::static_pointer_cast<ui::ImageView>(page->hand);
        demo->actionButton = page->action;
        demo->imageView = std::static_pointer_cast<ui::ImageView>(page->picture);
        page->next->addTarget(*demo, &GuideDemoViewController::nextButtonClick,
                              ui::ControlEvent::TouchUpInside);
        page->action->addTarget(*demo, &GuideDemoViewController::actionButtonClick,
                                ui::ControlEvent::TouchUpInside);
    }
    return {page};
}

} // namespace

// Leaves the action and the hand null, which makes layoutSubviews() take the logo layout.
std::vector<std::shared_ptr<ui::Object>> guideWelcomeViewControllerInterface(ui::Object* owner) {
    auto page = makePage();
    // Its own copy of the logo, drawn at the size the page shows it (the top bar's is half as wide).
    page->picture = ui::make<ui::ImageView>(ui::ImageAssets::named("guide_logo"));
    // Aspect fit shows the whole logo inside its 240 by 120 frame, whatever the image's
    // proportions.
    page->picture->setContentMode(ui::ContentMode::ScaleAspectFit);
    for (const auto& part : std::initializer_list<std::shared_ptr<ui::View>>{page->picture, page->title,
                                                                             page->subtitle, page->next})
        page->addSubview(part);
    if (auto* welcome = dynamic_cast<GuideWelcomeViewController*>(owner)) {
        welcome->subtitleLabel = page->subtitle;
        welcome->nextButton = page->next;
        welcome->titleLabel = page->title;
        page->next->addTarget(*welcome, &GuideWelcomeViewController::nextButtonClick,
                              ui::ControlEvent::TouchUpInside);
    }
    return {page};
}

// The name matches the before picture in GuideCutoutViewController's content, so the page starts
// with the same picture with or without its owner.
std::vector<std::shared_ptr<ui::Object>> guideCutoutViewControllerInterface(ui::Object* owner) {
    return demoInterface(owner, "guide_cutout_off");
}

std::vector<std::shared_ptr<ui::Object>> guideEditViewControllerInterface(ui::Object* owner) {
    return demoInterface(owner, "guide_edit_off");
}

} // namespace home
