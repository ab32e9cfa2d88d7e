#pragma once

#include <ui/CollectionViewCell.h>

#include <memory>

namespace foundation {
class NetworkImageView;
}
namespace ui {
class ShapeLayer;
}

namespace panels {

// One sticker of a pack page: its thumbnail and, while its file downloads, a ring along the rounded
// edge that fills clockwise from the top centre. Made by the interface "StickerItemCell". Main thread only.
class StickerItemCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    static constexpr double kCornerRadius = 8;
    static constexpr double kRingWidth = 2;

    // Outlet.
    std::shared_ptr<foundation::NetworkImageView> imageView;

    const std::shared_ptr<ui::ShapeLayer>& progressShapeLayer() const { return m_progressShapeLayer; }
    // Download fraction, 0 to 1; updateProgress() shows it.
    double progress{0};

    // Hides the ring at 0; otherwise draws the fraction `progress` of it at once.
    void updateProgress();

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ShapeLayer> m_progressShapeLayer;
};

} // namespace panels
