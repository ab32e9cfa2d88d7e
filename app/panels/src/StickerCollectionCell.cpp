#include <panels/StickerCollectionCell.h>

#include <foundation/NetworkImageView.h>

#include <ui/Label.h>

#include <algorithm>

namespace panels {

void StickerCollectionCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const gfx::Rect area = contentView()->bounds();
    // A square cover where the cell is tall enough, the title right below it.
    const double coverHeight = std::clamp(area.height() - kTitleHeight - kTitleGap, 0.0, area.width());
    if (imageView) {
        imageView->setFrame({area.minX(), area.minY(), area.width(), coverHeight});
        imageView->setCornerRadius(kCornerRadius);
    }
    if (titleLabel)
        titleLabel->setFrame(
            {area.minX(), area.minY() + coverHeight + kTitleGap, area.width(), kTitleHeight});
}

} // namespace panels
