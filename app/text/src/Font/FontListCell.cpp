/*
 * Draws a rounded ring over a font tile, stroked as far as the progress value reaches.
 * FontListView sets the value, using 1 for the selected font and a fraction during a download,
 * while layout and trait changes keep the ring's path and colour current.
 */
#include <text/Font/FontListCell.h>

#include <panels/RoundedProgressPath.h>

#include <foundation/ColorUtilities.h>

#include <ui/Layer.h>
#include <ui/ShapeLayer.h>
#include <ui/Transaction.h>

namespace text {

void FontListCell::initialize() {
    ui::CollectionViewCell::initialize();
    layer()->setCornerRadius(kCornerRadius);
    m_progressShapeLayer = ui::make<ui::ShapeLayer>();
    // The changes run inside withoutActions, so the ring jumps to its new state instead of
    // animating there, which matters when a cell is reused for another font.
    ui::Transaction::withoutActions([this] {
        m_progressShapeLayer->setLineWidth(kLineWidth);
        m_progressShapeLayer->setStrokeColor(
            foundation::ColorUtilities::mainColor().resolved(traitCollection().userInterfaceStyle));
        m_progressShapeLayer->setFillColor(gfx::Color::clear());
        m_progressShapeLayer->setStrokeStart(0);
        m_progressShapeLayer->setStrokeEnd(0);
    });
    layer()->addSublayer(m_progressShapeLayer);
    updateProgress();
}

void FontListCell::setProgress(double progress) {
    m_progress = progress;
    updateProgress();
}

void FontListCell::updateProgress() {
    ui::Transaction::withoutActions([this] {
        // At 0 the layer is hidden and its old stroke end left alone; a later positive value sets
        // both.
        m_progressShapeLayer->setHidden(m_progress == 0);
        if (m_progress > 0)
            m_progressShapeLayer->setStrokeEnd(m_progress);
    });
}

void FontListCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    ui::Transaction::withoutActions([this] {
        const gfx::Rect b = bounds();
        m_progressShapeLayer->setFrame(b);
        const gfx::Rect ring{b.origin.x + kRingInset, b.origin.y + kRingInset, b.size.width - 2 * kRingInset,
                             b.size.height - 2 * kRingInset};
        m_progressShapeLayer->setPath(panels::roundedProgressPath(ring, kRingRadius));
    });
}

void FontListCell::traitCollectionDidChange(const ui::TraitCollection& previous) {
    ui::CollectionViewCell::traitCollectionDidChange(previous);
    ui::Transaction::withoutActions([this] {
        // The stroke holds a colour already resolved for one interface style, so it has to be
        // resolved again when the style changes.
        m_progressShapeLayer->setStrokeColor(
            foundation::ColorUtilities::mainColor().resolved(traitCollection().userInterfaceStyle));
    });
}

} // namespace text
