/*
 * Draws one category tab as a label with a bar below it. Both views are made on first use, then
 * placed again at each layout. Selection and style changes meet in applyColors, which picks the
 * title colour from the cell's selected state.
 */
#include "ShapeTitleCell.h"

#include <foundation/BaseLabel.h>
#include <foundation/ColorUtilities.h>

#include <ui/Layer.h>
#include <ui/TraitCollection.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

namespace cutout {

void ShapeTitleCell::initialize() {
    ui::CollectionViewCell::initialize();
    contentView()->addSubview(titleLabel().sharedAs<ui::View>());
    contentView()->addSubview(seletedView().sharedAs<ui::View>());
}

foundation::BaseLabel& ShapeTitleCell::titleLabel() {
    if (!m_titleLabel) {
        m_titleLabel = ui::make<foundation::BaseLabel>(gfx::Rect{0, 0, bounds().size.width, 16});
        m_titleLabel->setFont(gfx::Font::namedOrSystem("SFUIText-Medium", 14));
        m_titleLabel->setTextAlignment(gfx::TextAlignment::Center);
        m_titleLabel->setTextColor(foundation::ColorUtilities::fromHex("#989898"));
    }
    return *m_titleLabel;
}

ui::View& ShapeTitleCell::seletedView() {
    if (!m_seletedView) {
        m_seletedView = ui::make<ui::View>(gfx::Rect{0, 24, bounds().size.width, 4});
        m_seletedView->setBackgroundColor(foundation::ColorUtilities::mainColor());
        m_seletedView->layer()->setCornerRadius(2);
        // Hidden until setSelected(true) shows it.
        m_seletedView->setHidden(true);
    }
    return *m_seletedView;
}

void ShapeTitleCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    // The width taken when the views were made can be out of date, because tabs differ in width
    // and cells are reused. The bar ends at y 28, the full height the shape menu gives its tab
    // row.
    titleLabel().setFrame({0, 0, bounds().size.width, 16});
    seletedView().setFrame({0, 24, bounds().size.width, 4});
}

// A missing title is shown as empty text, while title() still returns the empty optional.
void ShapeTitleCell::setTitle(std::optional<std::string> title) {
    m_title = std::move(title);
    titleLabel().setText(m_title.value_or(""));
}

void ShapeTitleCell::setSelected(bool selected) {
    // The base class goes first, because applyColors reads the new state through isSelected().
    ui::CollectionViewCell::setSelected(selected);
    seletedView().setHidden(!selected);
    applyColors();
}

void ShapeTitleCell::traitCollectionDidChange(const ui::TraitCollection& previous) {
    ui::CollectionViewCell::traitCollectionDidChange(previous);
    applyColors();
}

void ShapeTitleCell::applyColors() {
    titleLabel().setTextColor(isSelected() ? foundation::ColorUtilities::dynamic(
                                                 gfx::Color::grey(0.98), foundation::ColorUtilities::black1())
                                           : gfx::Color::grey(0.6));
}

} // namespace cutout
