/*
 * Shows one sticker image with a rounded outline over it that is stroked as far as `progress`
 * says. The outline layer is created once in initialize, reshaped at each layout and updated by
 * updateProgress.
 */
#include <panels/RoundedProgressPath.h>
#include <panels/StickerItemCell.h>

#include <foundation/ColorUtilities.h>
#include <foundation/NetworkImageView.h>

#include <ui/ShapeLayer.h>
#include <ui/Transaction.h>

namespace panels {

void StickerItemCell::initialize() {
    ui::CollectionViewCell::initialize();
    m_progressShapeLayer = ui::make<ui::ShapeLayer>();
    m_progressShapeLayer->setLineWidth(kRingWidth);
    m_progressShapeLayer->setStrokeColor(foundation::ColorUtilities::mainColor());
    m_progressShapeLayer->setFillColor(gfx::Color::clear());
    m_progressShapeLayer->setStrokeStart(0);
    m_progressShapeLayer->setStrokeEnd(0);
    layer()->addSublayer(m_progressShapeLayer);
}

void StickerItemCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    if (imageView) {
        imageView->setFrame(contentView()->bounds());
        imageView->setCornerRadius(kCornerRadius);
    }
    // Layer changes animate by default; switching that off makes the ring follow the cell's size
    // at once. The path is inset by 1 point on each side, so a cell of 108 gets a ring of 106.
    ui::Transaction::withoutActions([this] {
        m_progressShapeLayer->setPath(roundedProgressPath(bounds().insetBy(1, 1), kCornerRadius));
        m_progressShapeLayer->setFrame(bounds());
    });
}

// At 0 or below the ring is hidden and its old stroke end is left alone; the next positive value
// replaces it in the same step that shows the ring again.
void StickerItemCell::updateProgress() {
    ui::Transaction::withoutActions([this] {
        m_progressShapeLayer->setHidden(progress <= 0);
        if (progress > 0)
            m_progressShapeLayer->setStrokeEnd(progress);
    });
}

} // namespace panels
