/*
 * Draws one title of the menu strip as a pill whose colours follow the cell's selection. Setting
 * the selection recolours the cell, and layout stretches both subviews over the content and rounds
 * the ends. The two subviews are assigned from outside, so each use checks that they are there.
 */
#include <panels/TemplateMenuCell.h>

#include <foundation/ColorUtilities.h>

#include <ui/Label.h>
#include <ui/Layer.h>

namespace panels {

void TemplateMenuCell::setSelected(bool selected) {
    // The base class must store the state first, because applyColors reads it back through
    // isSelected().
    ui::CollectionViewCell::setSelected(selected);
    applyColors();
}

void TemplateMenuCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    if (containerView) {
        containerView->setFrame(contentView()->bounds());
        // Half the height gives fully round ends, 16 for a cell 32 high, and has to be recomputed
        // whenever the height changes.
        containerView->layer()->setCornerRadius(containerView->bounds().height() / 2);
    }
    if (titleLabel)
        titleLabel->setFrame(contentView()->bounds());
}

void TemplateMenuCell::applyColors() {
    using namespace foundation::ColorUtilities;
    if (isSelected()) {
        if (titleLabel)
            titleLabel->setTextColor(dynamic(gfx::Color::grey(0.98), gfx::Color::white()));
        if (containerView)
            containerView->setBackgroundColor(mainColor());
        return;
    }
    if (titleLabel)
        titleLabel->setTextColor(dynamic(gfx::Color::grey(0.98), black1()));
    if (containerView)
        containerView->setBackgroundColor(dynamic(black1(), gfx::Color::grey(0.92)));
}

} // namespace panels
