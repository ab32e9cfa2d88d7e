/*
 * A menu of two text tabs with a bar under the chosen one. A tap on the other tab stores its
 * index, recolours the titles, slides the bar and reports the index through `didSelected`. Calling
 * `select` alone changes the colours and the bar's target but neither `selectedIndex` nor the
 * callback, so code that restores a tab sets the index itself.
 */
#include <ai/expand/AIExpandSegmentMenuView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ScreenFonts.h>

#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <gfx/Font.h>

namespace ai {

namespace {

// Half the gap between the two titles.
constexpr double kHalfGap = 30;
constexpr gfx::Rect kIndicatorBounds{0, 0, 24, 4};
// The bar's centre stands this far above the bottom.
constexpr double kIndicatorLift = 2;
constexpr double kSlideDuration = 0.25;

// Both states get the same colour, so a title does not change while it is pressed.
void setTitleColor(ui::Button& button, const gfx::Color& color) {
    button.setTitleColor(color, ui::ControlState::Normal);
    button.setTitleColor(color, ui::ControlState::Highlighted);
}

} // namespace

void AIExpandSegmentMenuView::initialize() {
    ui::View::initialize();
    m_underlineView = ui::make<ui::View>();
    m_underlineView->setBackgroundColor(foundation::ColorUtilities::line2());
    addSubview(m_underlineView);

    m_proportionButton = ui::make<ui::Button>(ui::Button::Type::System);
    m_proportionButton->setTitle(foundation::LanguageUtil::stringWithKey("text_proportion"),
                                 ui::ControlState::Normal);
    // The tag is the index that a tap stores and reports, and it has to agree with the mapping in
    // `select`.
    m_proportionButton->setTag(0);
    setTitleColor(*m_proportionButton, foundation::ColorUtilities::text1());

    m_customButton = ui::make<ui::Button>(ui::Button::Type::System);
    m_customButton->setTitle(foundation::LanguageUtil::stringWithKey("custom"), ui::ControlState::Normal);
    m_customButton->setTag(1);
    setTitleColor(*m_customButton, foundation::ColorUtilities::gray60());

    for (const auto& button : {m_proportionButton, m_customButton}) {
        button->titleLabel()->setFont(foundation::ScreenFonts::semibold(16));
        button->addTarget(*this, &AIExpandSegmentMenuView::handleButtonClick,
                          ui::ControlEvent::TouchUpInside);
        // The buttons take the size of their titles here, because layoutSubviews places them by
        // these widths and does not measure again.
        button->titleLabel()->sizeToFit();
        button->setBounds(button->titleLabel()->bounds());
        addSubview(button);
    }

    m_indicatorView = ui::make<ui::View>(kIndicatorBounds);
    m_indicatorView->setBackgroundColor(foundation::ColorUtilities::mainColor());
    m_indicatorView->layer()->setCornerRadius(2);
    addSubview(m_indicatorView);
    // Matches the title colours set above, so the first `select` has a button to turn gray.
    m_selectedButton = m_proportionButton;
}

void AIExpandSegmentMenuView::layoutSubviews() {
    ui::View::layoutSubviews();
    const auto box = bounds();
    const double width = box.width(), height = box.height();
    m_underlineView->setFrame({0, 0, width, 1});
    // In a width of 300, a title 80 wide is centred at 150 - 30 - 40 = 80, so its right edge
    // stands 30 before the middle.
    m_proportionButton->setCenter(
        {width / 2 - kHalfGap - m_proportionButton->bounds().width() / 2, height / 2});
    m_customButton->setCenter({width / 2 + kHalfGap + m_customButton->bounds().width() / 2, height / 2});
    if (m_selectedButton)
        m_indicatorView->setCenter({m_selectedButton->center().x, height - kIndicatorLift});
}

// An index other than 0 picks the custom tab. The old title is grayed before the new one is
// coloured, so selecting the same tab again leaves it highlighted.
void AIExpandSegmentMenuView::select(int index) {
    if (m_selectedButton)
        setTitleColor(*m_selectedButton, foundation::ColorUtilities::gray60());
    m_selectedButton = index == 0 ? m_proportionButton : m_customButton;
    setTitleColor(*m_selectedButton, foundation::ColorUtilities::text1());
    // The bar follows at the next layout.
    setNeedsLayout();
}

// A tap on the chosen tab ends here, without a callback.
void AIExpandSegmentMenuView::handleButtonClick(ui::Button& button) {
    if (m_selectedButton.get() == &button)
        return;
    selectedIndex = button.tag();
    select(selectedIndex);
    const double x = button.center().x;
    // The same height as in layoutSubviews, so the layout that `select` asked for agrees with
    // where the slide ends.
    const double y = bounds().height() - kIndicatorLift;
    ui::View::animate(kSlideDuration, [indicator = m_indicatorView, x, y] { indicator->setCenter({x, y}); });
    // Called last, so the handler already finds the new index and selection in place.
    if (didSelected)
        didSelected(selectedIndex);
}

} // namespace ai
