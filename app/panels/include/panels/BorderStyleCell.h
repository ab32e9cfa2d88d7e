#pragma once

#include <ui/CollectionViewCell.h>

#include <memory>

namespace ui {
class ImageView;
}

namespace panels {

// One entry of the outline panel's style row: the style's picture over the cell, rounded unless the
// cell is as thin as the separator. Main thread only.
class BorderStyleCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }

    // Adds the picture; once, on creation.
    virtual void setup();

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ImageView> m_imageView;
};

} // namespace panels
