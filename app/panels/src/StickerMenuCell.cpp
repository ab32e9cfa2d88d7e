/*
 * Draws one tab of the sticker strip: an icon and a title on a rounded background whose colours
 * follow the selection. The static width measurement and the layout use the same spacing constants
 * and must be changed together.
 */
#include <panels/StickerMenuCell.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ScreenFonts.h>

#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <gfx/Font.h>

#include <algorithm>
#include <string>

namespace panels {

// Measures with a throwaway label in the font that the cell's interface uses. The sum mirrors
// layoutSubviews, so a cell of this width leaves the title exactly its measured width.
double StickerMenuCell::fittingWidth(std::string_view title) {
    auto label = ui::make<ui::Label>();
    label->setFont(foundation::ScreenFonts::medium(kTitleFontSize));
    label->setText(std::string(title));
    label->sizeToFit();
    return kIconInset + kIconSide + kTitleGap + label->bounds().width() + kTrailingPadding;
}

void StickerMenuCell::awakeFromNib() {
    if (containerView)
        containerView->layer()->setCornerRadius(16);
    if (imageView) {
        imageView->layer()->setCornerRadius(12);
        imageView->setClipsToBounds(true);
    }
    applySelectionStyle();
}

// The base class goes first because applySelectionStyle reads the state back through isSelected().
void StickerMenuCell::setSelected(bool selected) {
    ui::CollectionViewCell::setSelected(selected);
    applySelectionStyle();
}

void StickerMenuCell::applySelectionStyle() {
    using namespace foundation::ColorUtilities;
    const bool selected = isSelected();
    if (containerView)
        containerView->setBackgroundColor(selected ? mainColor() : dynamic(black1(), gfx::Color::grey(0.92)));
    const gfx::Color foreground = selected ? gfx::Color::white() : text1();
    if (titleLabel)
        titleLabel->setTextColor(foreground);
    setTintColor(foreground);
    // The icon is replaced only if there is an image for the current state. Tabs with neither
    // image set keep the icon that was loaded into the view.
    if (imageView) {
        if (selected && selectedImage)
            imageView->setImage(selectedImage);
        else if (!selected && defaultImage)
            imageView->setImage(defaultImage);
    }
}

void StickerMenuCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const gfx::Rect area = contentView()->bounds();
    if (containerView)
        containerView->setFrame(area);
    const double iconY = area.minY() + (area.height() - kIconSide) / 2;
    if (imageView)
        imageView->setFrame({area.minX() + kIconInset, iconY, kIconSide, kIconSide});
    const double titleX = area.minX() + kIconInset + kIconSide + kTitleGap;
    // The width is held at 0 for a cell too narrow for the icon and its padding, where it would
    // otherwise be negative.
    if (titleLabel)
        titleLabel->setFrame(
            {titleX, area.minY(), std::max(0.0, area.maxX() - kTrailingPadding - titleX), area.height()});
}

} // namespace panels
