/*
 * Shows a row made of a "none" button, a dividing line and one swatch per colour, with one of them
 * selected. A tap runs through colorButtonClick to select and then to didSelected, whereas
 * selectColor changes the selection from code without calling didSelected. The swatches are
 * created once during setup; to show another palette, the owner replaces colors and calls
 * selectColor, which repaints them.
 */
#include <panels/FilterTintColorView.h>

#include <panels/ColorTintButton.h>
#include <panels/FilterTintSettingView.h>

#include <foundation/ColorUtilities.h>

#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/Layer.h>

#include <algorithm>

namespace panels {

namespace {

gfx::Color swatchColor(const std::optional<std::string>& hex) {
    return hex ? foundation::ColorUtilities::fromHex(*hex) : gfx::Color::clear();
}

// Stores the hex string in the button as well as painting it, because selectColor searches by that
// string and a tap reports it.
void paint(ColorTintButton& button, const std::optional<std::string>& hex) {
    button.color = hex;
    const gfx::Color fill = swatchColor(hex);
    button.colorView()->setBackgroundColor(fill);
    // An unselected swatch shows its colour edge to edge; a selected one keeps its ring look.
    button.setBackgroundColor(button.isSelected() ? gfx::Color::clear() : fill);
}

} // namespace

void FilterTintColorView::initialize() {
    ui::View::initialize();
    m_noneButton = ui::make<ColorTintButton>();
    m_dividingLine = ui::make<ui::View>();
    setupUI();
}

void FilterTintColorView::setupUI() {
    m_noneButton->setBackgroundColor(foundation::ColorUtilities::gray92());
    m_noneButton->colorView()->setBackgroundColor(foundation::ColorUtilities::gray92());
    m_noneButton->setSelected(true);
    // Recorded together with the selected state above, so that the first call to select knows
    // which button to clear.
    m_selectedButton = m_noneButton;
    m_noneButton->layer()->setCornerRadius(kCornerRadius);
    m_noneButton->setImage(ui::ImageAssets::named("edit_text_color_none"), ui::ControlState::Normal);
    m_noneButton->setAccessibilityLabel("none");
    m_noneButton->addTarget(*this, &FilterTintColorView::colorButtonClick, ui::ControlEvent::TouchUpInside);
    addSubview(m_noneButton);

    m_dividingLine->setBackgroundColor(foundation::ColorUtilities::gray92());
    addSubview(m_dividingLine);

    colors = FilterTintSettingView::highlightColors();
    for (const std::string& hex : colors) {
        auto button = ui::make<ColorTintButton>();
        button->addTarget(*this, &FilterTintColorView::colorButtonClick, ui::ControlEvent::TouchUpInside);
        button->layer()->setCornerRadius(kCornerRadius);
        paint(*button, hex);
        addSubview(button);
        colorButtons.push_back(button);
    }
}

void FilterTintColorView::layoutSubviews() {
    ui::View::layoutSubviews();
    const double width = bounds().size.width;
    const double height = bounds().size.height;
    const double n = double(colors.size());
    // The swatches and the none button share the width equally, hence n + 1; seven colours make
    // eight squares with six gaps between the swatches. The height caps the side, and a view too
    // narrow for the gaps gives 0.
    const double side = std::max(0.0, std::min((width - 9 - (n - 1) * kSpacing) / (n + 1), height));
    const double y = (height - side) / 2;
    m_noneButton->setFrame({0, y, side, side});
    m_dividingLine->setFrame({m_noneButton->frame().maxX() + kDividerGap, (height - kDividerHeight) / 2,
                              kDividerWidth, kDividerHeight});
    const double first = m_dividingLine->frame().maxX() + kDividerGap;
    for (std::size_t i = 0; i < colorButtons.size(); ++i)
        colorButtons[i]->setFrame({first + double(i) * (side + kSpacing), y, side, side});
}

void FilterTintColorView::selectColor(const std::optional<std::string>& color) {
    // Stops at the shorter of the two lists, so a palette of another length cannot index out of
    // range.
    for (std::size_t i = 0; i < colorButtons.size() && i < colors.size(); ++i)
        paint(*colorButtons[i], colors[i]);
    // The match is an exact string comparison, so "000000" finds no swatch written with a leading
    // "#". No colour or an unknown one selects the none button.
    auto match = std::find_if(colorButtons.begin(), colorButtons.end(),
                              [&](const auto& button) { return button->color == color; });
    select(match != colorButtons.end() ? *match : m_noneButton);
}

void FilterTintColorView::colorButtonClick(ColorTintButton& sender) {
    // Tapping the selected swatch again is ignored, so didSelected is called only when the
    // selection changes.
    if (&sender == m_selectedButton.get())
        return;
    auto tapped = sender.sharedAs<ColorTintButton>();
    select(tapped);
    if (didSelected)
        didSelected(tapped == m_noneButton ? std::nullopt : tapped->color);
}

// The button must not be null. The old one is cleared only if it differs from the new one.
void FilterTintColorView::select(const std::shared_ptr<ColorTintButton>& button) {
    if (m_selectedButton && m_selectedButton != button)
        m_selectedButton->setSelected(false);
    m_selectedButton = button;
    button->setSelected(true);
}

} // namespace panels
