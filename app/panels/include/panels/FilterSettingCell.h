#pragma once

#include <ui/CollectionViewCell.h>

#include <memory>

namespace foundation {
class NetworkImageView;
}
namespace ui {
class ImageView;
class Label;
class ShapeLayer;
} // namespace ui

namespace panels {

// One tile of the filter strip, made by the interface "FilterSettingCell": the preview with rounded
// corners, the name under it, a download badge in the preview's bottom-right corner and a ring that runs
// clockwise round the preview from its top centre while the package downloads. The strip fills the
// outlets and sets the progress and the selection; the cell only draws. Main thread only.
class FilterSettingCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    // Outlets.
    std::shared_ptr<ui::ImageView> downloadStatus;
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<foundation::NetworkImageView> imageView;

    // The download ring; made by awakeFromNib().
    const std::shared_ptr<ui::ShapeLayer>& progressShapeLayer() const { return m_progressShapeLayer; }

    // Download progress, 0 to 1: 0 hides the ring, more draws that fraction of it.
    double progress() const { return m_progress; }
    void setProgress(double progress);

    // The "MainColor" ring round the preview and title colour when selected, none and "Text3" otherwise.
    virtual void showSelected(bool selected);

    // Rounds the preview and makes the ring; the interface calls it once the outlets are connected.
    virtual void awakeFromNib();

    static constexpr double kCornerRadius = 4;
    static constexpr double kLineWidth = 2;

protected:
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ShapeLayer> m_progressShapeLayer;
    double m_progress{0};
};

} // namespace panels
