/*
 * Builds a footer with a centred tip line above an outlined button, and reports the button's tap
 * through `showFeedback`. The subviews are made during `initialize`, while their frames are worked
 * out on each layout pass from the current width.
 */
#include <home/HomeBottomView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ScreenFonts.h>

#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <gfx/Font.h>

namespace home {

namespace {

constexpr double kTipTop = 24;
constexpr double kTipHeight = 20;
constexpr double kButtonGap = 12;
constexpr double kButtonInset = 20;
constexpr double kButtonHeight = 44;

} // namespace

void HomeBottomView::initialize() {
    View::initialize();
    setupUI();
}

void HomeBottomView::setupUI() {
    using foundation::LanguageUtil;
    m_tipLabel = ui::make<ui::Label>();
    m_tipLabel->setFont(foundation::ScreenFonts::medium(14));
    m_tipLabel->setTextColor(gfx::Color::grey(0.6));
    m_tipLabel->setTextAlignment(gfx::TextAlignment::Center);
    m_tipLabel->setText(LanguageUtil::stringWithKey("frame_more"));
    addSubview(m_tipLabel);

    m_button = ui::make<ui::Button>();
    m_button->titleLabel()->setFont(foundation::ScreenFonts::medium(16));
    m_button->setTitle(LanguageUtil::stringWithKey("tell_us"), ui::ControlState::Normal);
    m_button->setTitleColor(
        foundation::ColorUtilities::dynamic(gfx::Color::grey(0.92), foundation::ColorUtilities::black1()),
        ui::ControlState::Normal);
    m_button->layer()->setCornerRadius(8);
    m_button->layer()->setBorderWidth(1);
    m_button->layer()->setBorderColor(gfx::Color::grey(0.6));
    m_button->addTarget(*this, &HomeBottomView::buttonClick, ui::ControlEvent::TouchUpInside);
    addSubview(m_button);
}

// Without a callback the tap has no effect, so the footer can be shown before its owner has set
// one.
void HomeBottomView::buttonClick() {
    if (showFeedback)
        showFeedback();
}

// The constants stack the parts from the top: the tip takes y 24 to 44, and after a gap of 12 the
// button takes y 56 to 100. At a width of 375 the button is 335 wide.
void HomeBottomView::layoutSubviews() {
    View::layoutSubviews();
    double w = bounds().width();
    m_tipLabel->setFrame({0, kTipTop, w, kTipHeight});
    m_button->setFrame(
        {kButtonInset, kTipTop + kTipHeight + kButtonGap, w - 2 * kButtonInset, kButtonHeight});
}

} // namespace home
