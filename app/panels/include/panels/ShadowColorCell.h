#pragma once

#include <ui/CollectionViewCell.h>

#include <memory>

namespace ui {
class ImageView;
class Layer;
} // namespace ui

namespace panels {

// One swatch of the shadow colour list: a rounded colour fill with an optional icon over it. While
// selected it shows a "MainColor" ring, a thin ring of the panel's background colour, then the colour.
// Main thread only.
class ShadowColorCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    // The icon (none, eyedropper), centred.
    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }
    // The swatch fill, below everything else of the cell.
    const std::shared_ptr<ui::Layer>& colorLayer() const { return m_colorLayer; }
    bool hasSelected{false};

    // Builds the colour layer, the ring and the icon; once, on creation.
    virtual void setup();
    // The rings for hasSelected.
    virtual void updateSelectionBorder();

protected:
    void initialize() override;
    void layoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    void applyInnerRingColor();

    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::Layer> m_colorLayer;
};

} // namespace panels
