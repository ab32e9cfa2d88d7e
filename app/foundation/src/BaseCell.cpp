/*
 * Adds an image view and a title label to the cell's contentView, without giving either a frame.
 */
#include <foundation/BaseCell.h>

#include <ui/ImageView.h>
#include <ui/Label.h>

namespace foundation {

void BaseCell::initialize() {
    ui::CollectionViewCell::initialize();
    m_imageView = ui::make<ui::ImageView>();
    m_titleLabel = ui::make<ui::Label>();
    contentView()->addSubview(m_imageView);
    contentView()->addSubview(m_titleLabel);
}

} // namespace foundation
