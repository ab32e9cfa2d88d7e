#pragma once

#include <ui/CollectionViewCell.h>

#include <memory>

namespace ui {
class ImageView;
class Label;
} // namespace ui

namespace foundation {

// Base of the app's collection cells: an empty image view and an empty title label, added to the content
// view in that order when the cell is made. Their layout belongs to the subclasses. Main thread only.
class BaseCell : public ui::CollectionViewCell {
public:
    using ui::CollectionViewCell::CollectionViewCell;

    const std::shared_ptr<ui::ImageView>& imageView() const { return m_imageView; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return m_titleLabel; }

protected:
    void initialize() override;

private:
    std::shared_ptr<ui::ImageView> m_imageView;
    std::shared_ptr<ui::Label> m_titleLabel;
};

} // namespace foundation
