/*
 * Rounds the grid cell once when it wakes from its interface, then at each layout stretches the
 * photo over it and fits the sample tag into the lower left corner.
 */
#include <photos/PhotoPickerViewCell.h>

#include <foundation/LanguageUtil.h>

#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <algorithm>

namespace photos {

namespace {

constexpr double kCornerRadius = 4;
constexpr double kTagHeight = 16;
constexpr double kTagInset = 4;

} // namespace

void PhotoPickerViewCell::awakeFromInterface() {
    layer()->setCornerRadius(kCornerRadius);
    layer()->setMasksToBounds(true);
    // A scroll moves the cell's kept picture instead of scaling its photo and clipping its corners again.
    layer()->setShouldRasterize(true);
    if (sampleLabel)
        sampleLabel->setText(foundation::LanguageUtil::stringWithKey("ratio_sample"));
}

void PhotoPickerViewCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    const gfx::Rect area = contentView()->bounds();
    if (imageView)
        imageView->setFrame(area);
    if (tagView && sampleLabel) {
        const gfx::Size text = sampleLabel->sizeThatFits({area.size.width, kTagHeight});
        // The tag is as wide as its text plus insets, up to the cell's inner width: in a 90-point
        // cell a text of 30 gives min(82, 38) = 38, and one of 100 gives 82.
        const double width = std::min(area.size.width - 2 * kTagInset, text.width + 2 * kTagInset);
        tagView->setFrame({kTagInset, area.size.height - kTagHeight - kTagInset, width, kTagHeight});
        sampleLabel->setFrame({0, 0, width, kTagHeight});
    }
}

} // namespace photos
