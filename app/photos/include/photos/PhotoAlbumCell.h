#pragma once

#include <ui/TableViewCell.h>

#include <memory>
#include <optional>
#include <string>

namespace ui {
class ImageView;
class Label;
} // namespace ui

namespace photos {

// One row of the album list: cover, name and image count. Loaded from the interface "PhotoAlbumCell".
// Main thread only.
class PhotoAlbumCell : public ui::TableViewCell {
public:
    using ui::TableViewCell::TableViewCell;

    // The cover asset the cell waits for.
    std::optional<std::string> localIdentifier;

    // Outlets, connected by the interface (held weakly: the content view owns them).
    std::weak_ptr<ui::Label> countLabel;
    std::weak_ptr<ui::Label> nameLabel;
    std::weak_ptr<ui::ImageView> coverImageView;

    // Called by the interface once the outlets are connected.
    void awakeFromInterface();

protected:
    void layoutSubviews() override;
};

} // namespace photos
