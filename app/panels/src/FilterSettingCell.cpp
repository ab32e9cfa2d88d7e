/*
 * Draws one filter tile: a rounded preview whose border marks the selection and around which a
 * stroke shows download progress. awakeFromNib builds the stroke layer and needs the outlets to be
 * set by then. layoutSubviews fits the layer to the preview, while setProgress and showSelected
 * may be called at any time, since they check for the parts they touch.
 */
#include <panels/FilterSettingCell.h>

#include <panels/RoundedProgressPath.h>

#include <foundation/ColorUtilities.h>
#include <foundation/NetworkImageView.h>

#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/ShapeLayer.h>
#include <ui/Transaction.h>

namespace panels {

void FilterSettingCell::awakeFromNib() {
    if (imageView) {
        imageView->setCornerRadius(kCornerRadius);
        imageView->setClipsToBounds(true);
    }
    // The check keeps a second call from adding another progress layer on top of the first.
    if (!m_progressShapeLayer) {
        m_progressShapeLayer = ui::make<ui::ShapeLayer>();
        m_progressShapeLayer->setLineWidth(kLineWidth);
        m_progressShapeLayer->setStrokeColor(
            foundation::ColorUtilities::mainColor().resolved(traitCollection().userInterfaceStyle));
        m_progressShapeLayer->setFillColor(gfx::Color::clear());
        m_progressShapeLayer->setStrokeStart(0);
        m_progressShapeLayer->setStrokeEnd(0);
        layer()->addSublayer(m_progressShapeLayer);
    }
    layer()->setCornerRadius(kCornerRadius);
}

void FilterSettingCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    if (!m_progressShapeLayer || !imageView)
        return;
    // The preview is placed by the content view's layout, which would otherwise run after this one.
    contentView()->layoutIfNeeded();
    ui::Transaction::withoutActions([this] {
        m_progressShapeLayer->setPath(roundedProgressPath(imageView->bounds(), kCornerRadius));
        // The layer hangs from the cell's own layer, so its frame is in cell coordinates, while
        // the path stays in the preview's bounds.
        m_progressShapeLayer->setFrame(imageView->convert(imageView->bounds(), this));
    });
}

void FilterSettingCell::setProgress(double progress) {
    m_progress = progress;
    if (!m_progressShapeLayer)
        return;
    // At 0 the layer is hidden and its stroke end keeps the last value, which the next positive
    // progress overwrites.
    m_progressShapeLayer->setHidden(progress == 0);
    if (progress > 0)
        ui::Transaction::withoutActions([&] { m_progressShapeLayer->setStrokeEnd(progress); });
}

void FilterSettingCell::showSelected(bool selected) {
    ui::Transaction::withoutActions([&] {
        const auto style = traitCollection().userInterfaceStyle;
        if (imageView) {
            imageView->layer()->setBorderColor(
                selected ? foundation::ColorUtilities::mainColor().resolved(style) : gfx::Color::clear());
            imageView->layer()->setBorderWidth(selected ? kLineWidth : 0);
        }
        if (titleLabel)
            titleLabel->setTextColor(selected ? foundation::ColorUtilities::mainColor()
                                              : foundation::ColorUtilities::text3());
    });
}

} // namespace panels
