#pragma once

#include <ui/CollectionViewCell.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class GradientLayer;
class ImageView;
class ShapeLayer;
} // namespace ui

namespace panels {

// One swatch of the outline panel: a vertical gradient of its colours, or for a dual outline two
// triangles (first colour top-left, last bottom-right). A white swatch gets a thin grey border; the
// selected one a ring of the panel's background colour inside it. Main thread only.
class BorderColorCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<ui::ShapeLayer>& leftShapeLayer() const { return m_leftShapeLayer; }
    const std::shared_ptr<ui::ShapeLayer>& rightShapeLayer() const { return m_rightShapeLayer; }
    // Border and selection ring, above everything else.
    const std::shared_ptr<ui::ShapeLayer>& shapeLayer() const { return m_shapeLayer; }
    const std::shared_ptr<ui::GradientLayer>& gradientLayer() const { return m_gradientLayer; }

    // Each setter brings the look up to date.
    bool isDual() const { return m_isDual; }
    void setIsDual(bool dual);
    bool showDefaultBorder() const { return m_showDefaultBorder; }
    void setShowDefaultBorder(bool show);
    bool hasSelected() const { return m_hasSelected; }
    void setHasSelected(bool selected);
    // Hex strings; applyColors() paints them.
    std::optional<std::vector<std::string>> colors;

    // Builds the layers; once, on creation.
    virtual void setup();
    virtual void applyColors();

protected:
    void initialize() override;
    void layoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    void updateDualLook();
    void updateDefaultBorder();
    void updateSelectionPath();

    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::ShapeLayer> m_leftShapeLayer;
    std::shared_ptr<ui::ShapeLayer> m_rightShapeLayer;
    std::shared_ptr<ui::ShapeLayer> m_shapeLayer;
    std::shared_ptr<ui::GradientLayer> m_gradientLayer;
    bool m_isDual{false};
    bool m_showDefaultBorder{true};
    bool m_hasSelected{false};
};

} // namespace panels
