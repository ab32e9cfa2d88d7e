/*
 * Builds the view tree of the resize screen in code and connects it to its controller. Views are
 * created first, then added in stacking order, then constrained, and last assigned to the
 * controller together with their actions. The controller uses several of these views without a
 * null check, among them the placement, the ratio strip and the button, so the connection has to
 * be made before its viewDidLoad runs.
 */
#include "AIBackgroundResizeViewControllerInterface.h"

#include <ai/background/AIBackgroundAspectRatioView.h>
#include <ai/background/AIBackgroundResizeView.h>
#include <ai/background/AIBackgroundResizeViewController.h>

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
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/TapGestureRecognizer.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

#include <initializer_list>

namespace ai {

namespace {

constexpr double kGap = 12;
constexpr double kButtonWidth = 280;
constexpr double kButtonHeight = 52;
constexpr double kGuideAlpha = 0.6;
constexpr double kGuideWidth = 260;
constexpr double kGuideHeight = 72;

} // namespace

std::vector<std::shared_ptr<ui::Object>> aiBackgroundResizeViewControllerInterface(ui::Object* owner) {
    auto root = ui::make<ui::View>(foundation::kScreenCanvas);
    root->setBackgroundColor(foundation::ColorUtilities::background1());

    auto back = foundation::TopBar::makeBackButton();

    auto title = foundation::TopBar::makeTitle();

    // The sizes given here and to the strip only serve until the constraints below take over.
    auto placement = ui::make<AIBackgroundResizeView>(gfx::Rect{0, 0, 390, 500});
    auto strip =
        ui::make<AIBackgroundAspectRatioView>(gfx::Rect{0, 0, 390, AIBackgroundAspectRatioView::kItemHeight});

    auto generate = ui::make<ui::Button>();
    generate->setBackgroundColor(foundation::ColorUtilities::mainColor());
    // Half of 52 is 26, which rounds the ends into half circles. The height constraint uses the
    // same constant, so the shape holds.
    generate->layer()->setCornerRadius(kButtonHeight / 2);
    generate->setTitleColor(gfx::Color::white(), ui::ControlState::Normal);
    generate->titleLabel()->setFont(foundation::ScreenFonts::semibold(18));
    generate->setAccessibilityIdentifier("continue");

    auto banner = foundation::PageBanner::make(*root);

    // The first-use guide: a dimming over everything (a tap on it hides the guide) and the hint above it.
    auto mask = ui::make<ui::View>();
    mask->setBackgroundColor(gfx::Color::black().withAlphaComponent(kGuideAlpha));
    auto guide = ui::make<ui::View>();
    // Touches on the hint pass through to the dimming beneath it, so a tap there hides the guide
    // as well.
    guide->setUserInteractionEnabled(false);
    guide->setBackgroundColor(foundation::ColorUtilities::mainColor());
    guide->layer()->setCornerRadius(12);
    // The label keeps a fixed frame inside the guide: 260 - 24 = 236 wide and 72 - 16 = 56 high,
    // with margins of 12 and 8. It still fits after layout because the guide is constrained to the
    // same two constants.
    auto guideLabel = ui::make<ui::Label>(gfx::Rect{12, 8, kGuideWidth - 24, kGuideHeight - 16});
    guideLabel->setFont(foundation::ScreenFonts::medium(14));
    guideLabel->setTextColor(gfx::Color::white());
    guideLabel->setTextAlignment(gfx::TextAlignment::Center);
    guideLabel->setNumberOfLines(3);
    guide->addSubview(guideLabel);

    // The order is the stacking order. The placement lies at the bottom, and the dimming and the
    // hint come last so that they cover the rest, with the hint on top. A view added after them
    // would stay bright and tappable during the guide.
    for (const std::shared_ptr<ui::View>& view : std::initializer_list<std::shared_ptr<ui::View>>{
             placement, back, title, strip, generate, banner.view, mask, guide}) {
        // Otherwise the starting frames would be turned into constraints of their own and conflict
        // with those below.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        root->addSubview(view);
    }

    // Kept in a variable because the controller receives it as well. The constant is negative
    // since y grows downwards: the button ends 12 above the banner.
    auto bottom = generate->bottomAnchor().constraintEqualTo(banner.view->topAnchor(), -kGap);
    ui::Constraint::activate(foundation::TopBar::placeBackButton(*back, *root, foundation::kBackButtonTop));
    ui::Constraint::activate(foundation::TopBar::placeTitle(*title, *back, *root, kGap));
    // Constraints between views need a common ancestor, so they are activated only after the loop
    // has added everything to the root. The strip and the button have fixed heights and are
    // stacked up from the banner; the placement takes what is left below the back button. Its
    // lower edge lies 12 + 52 + 12 + 12 = 88 plus the strip's height above the banner.
    ui::Constraint::activate({
        placement->topAnchor().constraintEqualTo(back->bottomAnchor(), kGap),
        placement->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        placement->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        placement->bottomAnchor().constraintEqualTo(strip->topAnchor(), -kGap),
        strip->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        strip->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        strip->heightAnchor().constraintEqualToConstant(AIBackgroundAspectRatioView::kItemHeight),
        strip->bottomAnchor().constraintEqualTo(generate->topAnchor(), -kGap),
        generate->centerXAnchor().constraintEqualTo(root->centerXAnchor()),
        generate->widthAnchor().constraintEqualToConstant(kButtonWidth),
        generate->heightAnchor().constraintEqualToConstant(kButtonHeight),
        bottom,
        mask->topAnchor().constraintEqualTo(root->topAnchor()),
        mask->bottomAnchor().constraintEqualTo(root->bottomAnchor()),
        mask->leadingAnchor().constraintEqualTo(root->leadingAnchor()),
        mask->trailingAnchor().constraintEqualTo(root->trailingAnchor()),
        guide->centerXAnchor().constraintEqualTo(placement->centerXAnchor()),
        guide->centerYAnchor().constraintEqualTo(placement->centerYAnchor()),
        guide->widthAnchor().constraintEqualToConstant(kGuideWidth),
        guide->heightAnchor().constraintEqualToConstant(kGuideHeight),
    });
    ui::Constraint::activate(banner.placement(*root));

    // For an owner of another type the cast gives null, and the tree is returned with no views or
    // actions connected.
    if (auto* screen = dynamic_cast<AIBackgroundResizeViewController*>(owner)) {
        banner.attach(*screen);
        screen->bottomConstraint = bottom;
        screen->guideLabel = guideLabel;
        screen->blackMaskView = mask;
        screen->guideContainerView = guide;
        screen->titleLabel = title;
        screen->generateButton = generate;
        screen->aspectRatioView = strip;
        screen->resizeView = placement;
        generate->addTarget(*screen, &AIBackgroundResizeViewController::generate,
                            ui::ControlEvent::TouchUpInside);
        back->addTarget(*screen, &AIBackgroundResizeViewController::backButtonClick,
                        ui::ControlEvent::TouchUpInside);
        // The screen holds the dimming, which holds this recognizer, so the handler must not hold
        // the screen in turn.
        auto weak = screen->weakAs<AIBackgroundResizeViewController>();
        mask->addGestureRecognizer(
            ui::make<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& recognizer) {
                if (auto self = weak.lock())
                    self->handleTap(recognizer);
            }));
    }
    // Only the root is returned; the other views are kept by it as subviews.
    return {root};
}

} // namespace ai
