#pragma once

#include <ui/TableViewCell.h>

#include <memory>

namespace ui {
class ImageView;
}

namespace editor {

// A row of the layer list: the layer's thumbnail on a rounded grey tile. A thumbnail that would shrink
// below one pixel across (a hair-thin line) is shown at its own size, centred, so it stays visible.
// Loaded from the interface "EditSortCell". Main thread.
class EditSortCell : public ui::TableViewCell {
public:
    using ui::TableViewCell::TableViewCell;

    // Outlets of the interface (the content view owns them).
    std::shared_ptr<ui::ImageView> thumbnailImageView;
    std::shared_ptr<ui::View> container;

    // Styles the outlets once the interface has connected them.
    void awakeFromInterface();

protected:
    void layoutSubviews() override;
};

} // namespace editor
