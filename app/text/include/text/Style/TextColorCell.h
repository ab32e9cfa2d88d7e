#pragma once

#include <ui/CollectionViewCell.h>

#include <memory>

namespace ui {
class GradientLayer;
class ImageView;
} // namespace ui

namespace text {

// One swatch of the colour row: a solid or gradient fill with rounded corners, the accent border while
// selected, and (on the first item) the no-colour image. Loaded from the interface "TextColorCell".
// Main thread only.
class TextColorCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    // Paints the swatch; the lowest sublayer of the cell's layer.
    const std::shared_ptr<ui::GradientLayer>& gradientLayer() const { return m_gradientLayer; }
    // The no-colour image; an outlet of the interface (the content view owns it).
    std::weak_ptr<ui::ImageView> imageView;

    // A white swatch in the light style: a thin grey border keeps it visible while not selected.
    bool showDefaultBoard() const { return m_showDefaultBoard; }
    void setShowDefaultBoard(bool show);

    void setSelected(bool selected) override;
    // Borders for the selected state and showDefaultBoard.
    void updateSelection();

protected:
    void initialize() override;
    void layoutSubviews() override;
    void traitCollectionDidChange(const ui::TraitCollection& previous) override;

private:
    std::shared_ptr<ui::GradientLayer> m_gradientLayer;
    bool m_showDefaultBoard{false};
};

} // namespace text
