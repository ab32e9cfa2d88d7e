/*
 * Provides the common frame of the help pages: a light background, a back button, a centred title
 * and an optional help view below them. viewDidLoad calls setupUI, which creates the button and
 * title on first use. A subclass that makes its own help view stores it before calling this
 * setupUI, since the view is added there.
 */
#include <help/HelpPageController.h>

#include <foundation/BaseButton.h>
#include <foundation/BaseLabel.h>
#include <foundation/ColorUtilities.h>
#include <foundation/ExitMark.h>
#include <foundation/ScreenFonts.h>
#include <foundation/ScreenMetrics.h>

#include <gfx/Font.h>

namespace help {

namespace {

constexpr double titleBarHeight = 44;

} // namespace

gfx::Rect HelpPageController::helpViewFrame() {
    const double top = foundation::safeAreaTop();
    // With a height of 812 and safe areas of 44 and 34, the view starts at y = 88 and is 812 − 44
    // − 44 − 34 = 690 high.
    return {0, top + titleBarHeight, foundation::screenWidth(),
            foundation::screenHeight() - top - titleBarHeight - foundation::safeAreaBottom()};
}

foundation::BaseButton& HelpPageController::backButton() {
    if (!m_backButton) {
        m_backButton = ui::make<foundation::BaseButton>(ui::Button::Type::Custom);
        m_backButton->setEdgeInsets({-10, -10, -10, -10});
        // The 24-point button is centred in the 44-point title bar, with 10 points above and
        // below.
        m_backButton->setFrame({16, foundation::safeAreaTop() + 10, 24, 24});
        foundation::ExitMark::apply(*m_backButton, "cutout_back");
        m_backButton->addTarget(*this, &HelpPageController::backAction, ui::ControlEvent::TouchUpInside);
    }
    return *m_backButton;
}

foundation::BaseLabel& HelpPageController::titleLabel() {
    if (!m_titleLabel) {
        // The 50-point side margins clear the back button, which ends at x = 40, and being equal
        // they keep the title centred on the screen.
        m_titleLabel = ui::make<foundation::BaseLabel>(
            gfx::Rect{50, foundation::safeAreaTop() + 9, foundation::screenWidth() - 100, 26});
        // pageTitle is asked once, when the label is first created.
        m_titleLabel->setText(pageTitle());
        m_titleLabel->setTextColor(foundation::ColorUtilities::text1());
        m_titleLabel->setFont(foundation::ScreenFonts::semibold(16));
        m_titleLabel->setTextAlignment(gfx::TextAlignment::Center);
    }
    return *m_titleLabel;
}

void HelpPageController::viewDidLoad() {
    foundation::BaseController::viewDidLoad();
    // The style is fixed before the subviews are built, so the page stays light in dark mode.
    setOverrideUserInterfaceStyle(gfx::UserInterfaceStyle::Light);
    setupUI();
}

void HelpPageController::setupUI() {
    auto& root = *view();
    root.setBackgroundColor(foundation::ColorUtilities::background2());
    root.addSubview(backButton().sharedAs<ui::View>());
    root.addSubview(titleLabel().sharedAs<ui::View>());
    // A page without a help view is valid and shows just the bar.
    if (m_helpView)
        root.addSubview(m_helpView);
}

void HelpPageController::backAction() {
    dismiss(true);
}

} // namespace help
