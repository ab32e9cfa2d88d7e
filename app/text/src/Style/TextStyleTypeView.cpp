/*
 * Shows a bar of five tabs that choose which style page is visible. Each button carries its
 * position as a tag, and a tap turns that tag into a style type for the textStyleTypeChanged
 * closure. Title widths are measured once, when the buttons are made, and layout later shares out
 * the bar in proportion to them.
 */
#include <text/Style/TextStyleTypeView.h>

#include <foundation/LanguageUtil.h>
#include <foundation/ScreenFonts.h>

#include <ui/Button.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <core/Capitalized.h>

#include <gfx/Font.h>

namespace text {

namespace {

constexpr double kSideInset = 16;
constexpr double kGap = 8;
constexpr double kCornerRadius = 4;

gfx::Color unselectedBackground() {
    return gfx::Color::grey(0.96);
}
gfx::Color unselectedTitle() {
    return gfx::Color::grey(0.5);
}
gfx::Color selectedBackground() {
    return gfx::Color::rgb(0.99, 0.26, 0.42);
}

void showSelected(ui::Button& button, bool selected) {
    button.setBackgroundColor(selected ? selectedBackground() : unselectedBackground());
    button.setTitleColor(selected ? gfx::Color::white() : unselectedTitle(), ui::ControlState::Normal);
}

} // namespace

void TextStyleTypeView::initialize() {
    ui::View::initialize();
    setupUI();
}

void TextStyleTypeView::setupUI() {
    // The keys and m_types run in parallel, since a button's tag is its key's position and indexes
    // m_types. A new tab needs an entry at the same place in both.
    const char* keys[] = {"text", "outline", "background", "shadow", "align"};
    m_types = {TextStyleType::textColor, TextStyleType::outline, TextStyleType::backgroundColor,
               TextStyleType::shadow, TextStyleType::textAlign};
    // The widths and their total are built up by makeButton, so they must be reset together with
    // the buttons.
    m_buttons.clear();
    m_titleWidths.clear();
    m_totalWidth = 0;
    int position = 0;
    for (const char* key : keys)
        m_buttons.push_back(makeButton(foundation::LanguageUtil::stringWithKey(key), position++));
    // No report closure yet: the bar starts on the text colour tab silently.
    select(m_buttons.front());
}

std::shared_ptr<ui::Button> TextStyleTypeView::makeButton(const std::string& title, int position) {
    auto button = ui::make<ui::Button>(ui::Button::Type::Custom);
    button->setTag(position);
    // Tables hold the titles in any case; the tabs show each word capitalised.
    button->setTitle(core::capitalized(title), ui::ControlState::Normal);
    showSelected(*button, false);
    button->titleLabel()->setFont(foundation::ScreenFonts::medium(12));
    button->layer()->setCornerRadius(kCornerRadius);
    // The label is sized only after title and font are set, because both determine the measured
    // width.
    button->titleLabel()->sizeToFit();
    // Kept: the button's own layout resizes its label later.
    m_titleWidths.push_back(button->titleLabel()->frame().width());
    m_totalWidth += m_titleWidths.back();
    button->addTarget(*this, &TextStyleTypeView::handleButtonClick, ui::ControlEvent::TouchUpInside);
    addSubview(button);
    return button;
}

void TextStyleTypeView::handleButtonClick(ui::Button& button) {
    select(button.sharedAs<ui::Button>());
}

void TextStyleTypeView::select(const std::shared_ptr<ui::Button>& button) {
    // Tapping the current tab again changes nothing and sends no second report.
    if (!button || button == m_selectedButton)
        return;
    if (m_selectedButton)
        showSelected(*m_selectedButton, false);
    m_selectedButton = button;
    showSelected(*button, true);
    const int tag = button->tag();
    if (tag >= 0 && tag < static_cast<int>(m_types.size()) && textStyleTypeChanged) {
        // Holds the view through the call, as the closure may release its owner.
        auto self = sharedAs<TextStyleTypeView>();
        textStyleTypeChanged(m_types[static_cast<size_t>(tag)]);
    }
}

void TextStyleTypeView::layoutSubviews() {
    ui::View::layoutSubviews();
    // Widths are divided by this total below, so zero must not get through.
    if (m_totalWidth <= 0)
        return;
    const gfx::Rect b = bounds();
    const double n = static_cast<double>(m_buttons.size());
    const double shared = b.size.width - kGap * (n - 1) - 2 * kSideInset;
    double x = kSideInset;
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        const auto& button = m_buttons[i];
        // At width 375 the five tabs share 375 - 4 * 8 - 32 = 311. A title with a fifth of the
        // total title width gets a tab 62.2 wide, and the last tab ends at 359.
        const double width = shared * (m_titleWidths[i] / m_totalWidth);
        button->setFrame({x, 0, width, b.size.height});
        x = button->frame().maxX() + kGap;
    }
}

} // namespace text
