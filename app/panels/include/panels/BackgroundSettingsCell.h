#pragma once

#include <panels/BackgroundSettingsCellSelectedStatus.h>

#include <ui/CollectionViewCell.h>

#include <memory>

namespace ui {
class GradientLayer;
class ImageView;
} // namespace ui

namespace panels {

// A tile of the background list's first row: a solid or gradient swatch, a named image, the photo entry,
// the eyedropper or the divider. The panel fills the image view, the gradient layer and the two flags and
// calls updateBorder(); the cell only draws. Selected (and allowed to show it) it wears two rings: a
// 2-point "MainColor" ring outside a 3-point ring in the panel's background colour that keeps the swatch
// apart from it. Main thread only.
class BackgroundSettingsCell : public ui::CollectionViewCell, public BackgroundSettingsCellSelectedStatus {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    // Swatch colour (as its background), named image or entry icon; above the gradient.
    virtual const std::shared_ptr<ui::ImageView>& imageView();
    const std::shared_ptr<ui::GradientLayer>& gradientLayer() const { return m_gradientLayer; }

    // The entry may show the selection rings at all (not the eyedropper, not the divider).
    bool shouldShowBorder{true};
    // The entry is the selected one.
    bool showBoard{false};

    // Builds the layers; once, on creation.
    virtual void setupViews();
    // Rings for shouldShowBorder and showBoard, and the swatch layers to the bounds.
    virtual void updateBorder();
    void setSelectedStatus(bool selected) override;

    static constexpr double kCornerRadius = 4;
    static constexpr double kOuterRingWidth = 2;
    static constexpr double kInnerRingWidth = 3;

protected:
    void initialize() override;
    void layoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    void applyInnerRingColor();

    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::GradientLayer> m_gradientLayer;
};

} // namespace panels
