/*
 * Runs the result page: a bar with back and home buttons around a progress ring, a row of share
 * targets and a native ad. The views are built on first use by their accessors, and `viewDidLoad`
 * puts them together. A display link advances the ring on each tick by a random step, not by
 * measured work. The ways off the page lead to `stopDisplayLink`, which may be called repeatedly.
 * Callbacks given to the link, the share row and the ad manager hold the page weakly.
 */
#include <photos/ResultController.h>

#include <photos/ResultPageViews.h>
#include <photos/ShareUtil.h>
#include <photos/ShareView.h>

#include <foundation/BaseButton.h>
#include <foundation/BaseLabel.h>
#include <foundation/CircleView.h>
#include <foundation/ColorUtilities.h>
#include <foundation/EventAnalytics.h>
#include <foundation/EventCatalogue.h>
#include <foundation/ExitMark.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ScreenFonts.h>
#include <foundation/ScreenMetrics.h>
#include <foundation/ads/VEXNativeAdManager.h>

#include <ui/AssetImage.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/DisplayLink.h>
#include <ui/ImageAssets.h>
#include <ui/ImageRenderingMode.h>
#include <ui/Layer.h>
#include <ui/NavigationController.h>

#include <gfx/Color.h>
#include <gfx/Font.h>
#include <gfx/Image.h>

#include <algorithm>

namespace photos {

namespace {

constexpr double kIconSide = 24;
constexpr double kTouchGrowth = 10;
constexpr double kRingSide = 56;

// The y of 12 centres a 24-point icon in the 48-point bar. The negative insets reach 10 points
// beyond each side, which makes 24 + 2 × 10 = 44 points.
std::shared_ptr<foundation::BaseButton> barButton(double x) {
    auto button = ui::make<foundation::BaseButton>(gfx::Rect{x, 12, kIconSide, kIconSide});
    button->setEdgeInsets({-kTouchGrowth, -kTouchGrowth, -kTouchGrowth, -kTouchGrowth});
    button->setTintColor(foundation::ColorUtilities::text1());
    return button;
}

} // namespace

// Last resort for a page that is released without `viewDidDisappear` having stopped the link.
ResultController::~ResultController() {
    stopDisplayLink();
}

const std::shared_ptr<ui::View>& ResultController::navBar() {
    if (!m_navBar) {
        m_navBar =
            ui::make<ui::View>(gfx::Rect{0, foundation::safeAreaTop() + 24, foundation::screenWidth(), 48});
        m_navBar->addSubview(backButton());
        m_navBar->addSubview(homeButton());
        m_navBar->addSubview(circleView());
    }
    return m_navBar;
}

const std::shared_ptr<foundation::BaseButton>& ResultController::backButton() {
    if (!m_backButton) {
        m_backButton = barButton(16);
        foundation::ExitMark::apply(*m_backButton, "result_back");
        m_backButton->addTarget(*this, &ResultController::backAction, ui::ControlEvent::TouchUpInside);
    }
    return m_backButton;
}

const std::shared_ptr<foundation::BaseButton>& ResultController::homeButton() {
    if (!m_homeButton) {
        // Mirrors the back button: 16 points are left between the icon and the right edge of the
        // screen.
        m_homeButton = barButton(foundation::screenWidth() - 16 - kIconSide);
        if (auto image = ui::ImageAssets::named("result_home"))
            m_homeButton->setImage(
                ui::AssetImage::withRenderingMode(*image, ui::ImageRenderingMode::AlwaysTemplate),
                ui::ControlState::Normal);
        m_homeButton->addTarget(*this, &ResultController::homeAction, ui::ControlEvent::TouchUpInside);
    }
    return m_homeButton;
}

const std::shared_ptr<foundation::CircleView>& ResultController::circleView() {
    if (!m_circleView) {
        // The ring is taller than the bar, so it starts at (48 - 56) / 2 = -4 and sticks out 4
        // points above and below.
        m_circleView = ui::make<foundation::CircleView>(
            gfx::Rect{(foundation::screenWidth() - kRingSide) / 2, -4, kRingSide, kRingSide});
        m_circleView->setFrontColor(foundation::ColorUtilities::mainColor());
        m_circleView->setLineWidth(4);
        m_circleView->setBackgroundColor(gfx::Color::clear());
    }
    return m_circleView;
}

const std::shared_ptr<foundation::BaseLabel>& ResultController::shareTitleLabel() {
    if (!m_shareTitleLabel) {
        // The vertical positions on this page are fixed offsets from the safe area. The bar ends
        // at 24 + 48 = 72, the title covers 104 to 130, the share row 142 to 220, and the ad
        // starts at 244. A change to one height means moving what lies below it.
        m_shareTitleLabel = ui::make<foundation::BaseLabel>(
            gfx::Rect{14, foundation::safeAreaTop() + 104, foundation::screenWidth() - 28, 26});
        m_shareTitleLabel->setText(foundation::LanguageUtil::stringWithKey("share_to"));
        m_shareTitleLabel->setTextColor(foundation::ColorUtilities::text1());
        m_shareTitleLabel->setFont(foundation::ScreenFonts::semibold(16));
        m_shareTitleLabel->setTextAlignment(gfx::TextAlignment::Left);
    }
    return m_shareTitleLabel;
}

const std::shared_ptr<ShareView>& ResultController::shareView() {
    if (!m_shareView)
        m_shareView =
            ui::make<ShareView>(gfx::Rect{0, foundation::safeAreaTop() + 142, foundation::screenWidth(), 78});
    return m_shareView;
}

// The ad's box is 343 × 291 on a screen 375 points wide and scales with the width. A width of 750
// gives 686 × 582 with a margin of 32 on both sides.
const std::shared_ptr<ui::View>& ResultController::adsView() {
    if (!m_adsView) {
        const double width = foundation::screenWidth();
        const double w = width / 375 * 343;
        const double h = width / 375 * 291;
        m_adsView = ui::make<ui::View>(gfx::Rect{(width - w) / 2, foundation::safeAreaTop() + 244, w, h});
        m_adsView->setBackgroundColor(foundation::ColorUtilities::dynamic(
            foundation::ColorUtilities::fromHex("242424"), foundation::ColorUtilities::fromHex("FFFFFF")));
        m_adsView->layer()->setCornerRadius(4);
        m_adsView->layer()->setShadowOffset({0, 0});
        m_adsView->layer()->setShadowRadius(4);
        m_adsView->layer()->setShadowOpacity(1);
        // `m_adsView` has to be assigned before this call, because `applyShadowColor` returns at
        // once without it.
        applyShadowColor();
    }
    return m_adsView;
}

// The shadow colour depends on light or dark mode, so it is set when the view is built and again
// on each trait change. A trait change before the ad view exists does nothing; the accessor
// catches up later.
void ResultController::applyShadowColor() {
    if (!m_adsView)
        return;
    // In dark mode the shadow is made clear instead of being removed, so the layer's other shadow
    // settings stay as they are.
    const bool dark = traitCollection().userInterfaceStyle == gfx::UserInterfaceStyle::Dark;
    m_adsView->layer()->setShadowColor(dark ? gfx::Color::clear() : foundation::ColorUtilities::gray92());
}

void ResultController::viewDidLoad() {
    BaseController::viewDidLoad();
    view()->setBackgroundColor(foundation::ColorUtilities::background3());
    view()->addSubview(shareTitleLabel());
    view()->addSubview(shareView());
    view()->addSubview(navBar());
    view()->addSubview(adsView());

    // The link holds the page weakly: a page that leaves by a route other than back or home (an
    // edge-swipe pop, a replaced stack) is still released, and its link stopped.
    auto weak = weakAs<ResultController>();
    m_displayLink = ui::DisplayLink::create([weak](ui::DisplayLink&) {
        if (auto self = weak.lock())
            self->displayLinkCallback();
    });
    m_displayLink->setPaused(false);

    // A choice made while the page has no image is ignored.
    shareView()->setSelectHandle([weak](SharePlatformType type) {
        auto self = weak.lock();
        if (!self || !self->image)
            return;
        ShareUtil::shared().share(self->image, type, self->imageIdentifier);
    });

    // The box stays hidden until the manager reports a displayed ad, so no empty card with a
    // shadow is seen when none comes.
    adsView()->setHidden(true);
    foundation::VEXNativeAdManager::shared().show(adsView(), weak, [weak](bool displayed) {
        auto self = weak.lock();
        if (self && displayed)
            self->adsView()->setHidden(false);
    });
}

// Counts a view each time the page appears, so coming back from a screen pushed over it counts
// again.
void ResultController::viewWillAppear(bool animated) {
    BaseController::viewWillAppear(animated);
    trackResultPageViews(from, isCartoon);
}

// A page merely covered by another one on its stack still has its parent, so its link keeps
// running.
void ResultController::viewDidDisappear(bool animated) {
    BaseController::viewDidDisappear(animated);
    // Gone from its stack for good (popped, or the stack replaced).
    if (isMovingFromParent() || !parent())
        stopDisplayLink();
}

void ResultController::traitCollectionDidChange(const ui::TraitCollection& previous) {
    BaseController::traitCollectionDidChange(previous);
    applyShadowColor();
}

// Each tick adds a whole number from 0 to 4: at 30, a draw of 3 gives 33. The cap holds the ring
// at `maximumProgress`, and the link goes on ticking there until it is stopped.
void ResultController::displayLinkCallback() {
    std::uniform_int_distribution<int> step(0, 4);
    m_saveProgress = std::min(maximumProgress, m_saveProgress + step(m_random));
    circleView()->setProgress(m_saveProgress / 100);
    circleView()->setNeedsDisplay();
}

// Resetting the pointer turns a later call into a no-op, which the button actions,
// `viewDidDisappear` and the destructor rely on.
void ResultController::stopDisplayLink() {
    if (!m_displayLink)
        return;
    m_displayLink->setPaused(true);
    m_displayLink->invalidate();
    m_displayLink.reset();
}

// The link is stopped before the pop, so the ring stands still during the transition.
void ResultController::backAction() {
    stopDisplayLink();
    if (auto* navigation = navigationController())
        navigation->popViewController(true);
}

void ResultController::homeAction() {
    foundation::EventAnalytics::track(foundation::ResultClick{"Home"});
    stopDisplayLink();
    // The dismissal is sent to the navigation controller that holds the page, or to the page
    // itself when it has none.
    ui::ViewController* presented = navigationController();
    if (!presented)
        presented = this;
    // The stack underneath is popped without animation while this page still covers it, so the
    // dismissal uncovers the root screen. With a presenter of another kind only the dismissal
    // happens.
    if (auto* presenting = dynamic_cast<ui::NavigationController*>(presented->presentingViewController()))
        presenting->popToRootViewController(false);
    presented->dismiss(true);
}

} // namespace photos
