#pragma once

#include <ui/CollectionViewCell.h>

#include <memory>

namespace ui {
class ImageView;
class Label;
class ShapeLayer;
} // namespace ui

namespace text {

// One font of the font list, made by the interface "FontListCell": the preview fills the cell, a small
// download icon sits in its top-right corner, and a ring in the accent colour runs clockwise from the top
// centre along the rounded outline, drawn to the download's fraction or whole for the chosen font. While
// the preview cannot be had, the font's name stands in its place. Main thread only.
class FontListCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    // Outlets; the content view owns them.
    std::weak_ptr<ui::ImageView> downloadImageView;
    std::weak_ptr<ui::ImageView> imageView;
    // The font's name, centred; shown only while the preview has no picture after its load ended.
    std::weak_ptr<ui::Label> nameLabel;

    const std::shared_ptr<ui::ShapeLayer>& progressShapeLayer() const { return m_progressShapeLayer; }

    // 0 hides the ring; above 0 the ring is drawn to that fraction.
    double progress() const { return m_progress; }
    void setProgress(double progress);

    static constexpr double kCornerRadius = 4;
    static constexpr double kLineWidth = 2.2;
    static constexpr double kRingInset = 1;
    static constexpr double kRingRadius = 3;

protected:
    void initialize() override;
    void layoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    void updateProgress();

    std::shared_ptr<ui::ShapeLayer> m_progressShapeLayer;
    double m_progress{0};
};

} // namespace text
