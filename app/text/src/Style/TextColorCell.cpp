/*
 * Draws one colour swatch of a collection view: a gradient sublayer fills the cell and the cell's
 * own layer draws a border around it. The selection flag, the default-board flag and the interface
 * style all feed one routine that sets both borders, and it runs again when one of them changes.
 * Corner rounding is decided separately, at layout time, because it depends on the current size.
 */
#include <text/Style/TextColorCell.h>

#include <foundation/ColorUtilities.h>

#include <ui/GradientLayer.h>
#include <ui/Layer.h>
#include <ui/Transaction.h>

#include <algorithm>

namespace text {

namespace {

constexpr double kCornerRadius = 4;
// Items thinner than this (the separator, the placeholder gap) get square corners.
constexpr double kRoundedMinimumSide = 8;
constexpr double kSelectedBorderWidth = 2;
constexpr double kSwatchBorderWidth = 3;
constexpr double kDefaultBoardWidth = 0.5;

} // namespace

void TextColorCell::initialize() {
    ui::CollectionViewCell::initialize();
    m_gradientLayer = ui::make<ui::GradientLayer>();
    m_gradientLayer->setCornerRadius(kCornerRadius);
    m_gradientLayer->setBorderWidth(kSwatchBorderWidth);
    // Index 0 puts the gradient behind the layer's other sublayers, so that it does not cover
    // them.
    layer()->insertSublayer(m_gradientLayer, 0);
    layer()->setBorderColor(
        foundation::ColorUtilities::mainColor().resolved(traitCollection().userInterfaceStyle));
    layer()->setBorderWidth(kSelectedBorderWidth);
    layer()->setCornerRadius(kCornerRadius);
}

void TextColorCell::setShowDefaultBoard(bool show) {
    m_showDefaultBoard = show;
    ui::Transaction::withoutActions([this] { updateSelection(); });
}

void TextColorCell::setSelected(bool selected) {
    ui::CollectionViewCell::setSelected(selected);
    ui::Transaction::withoutActions([this] { updateSelection(); });
}

// Selection wins over the default board, which wins over no border. Each branch sets both colour
// and width, since the previous state may have left 0.5 or 2 behind.
void TextColorCell::updateSelection() {
    const auto style = traitCollection().userInterfaceStyle;
    const bool selected = isSelected();
    // The inner ring separates the swatch from the accent border.
    m_gradientLayer->setBorderColor(selected ? foundation::ColorUtilities::background5().resolved(style)
                                             : gfx::Color::clear());
    if (selected) {
        layer()->setBorderColor(foundation::ColorUtilities::mainColor().resolved(style));
        layer()->setBorderWidth(kSelectedBorderWidth);
    } else if (m_showDefaultBoard) {
        layer()->setBorderColor(foundation::ColorUtilities::gray92());
        layer()->setBorderWidth(kDefaultBoardWidth);
    } else {
        layer()->setBorderColor(gfx::Color::clear());
        layer()->setBorderWidth(kSelectedBorderWidth);
    }
}

void TextColorCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    ui::Transaction::withoutActions([this] {
        const gfx::Rect b = bounds();
        m_gradientLayer->setFrame(b);
        // The shorter side decides: a 36 × 40 cell gets radius 4, a 6 × 40 one gets 0.
        const double radius = std::min(b.size.width, b.size.height) < kRoundedMinimumSide ? 0 : kCornerRadius;
        layer()->setCornerRadius(radius);
        m_gradientLayer->setCornerRadius(radius);
    });
}

void TextColorCell::traitCollectionDidChange(const ui::TraitCollection& previous) {
    ui::CollectionViewCell::traitCollectionDidChange(previous);
    // The layers hold colours already resolved for one style, so a light or dark switch has to
    // resolve them again.
    ui::Transaction::withoutActions([this] { updateSelection(); });
}

} // namespace text
