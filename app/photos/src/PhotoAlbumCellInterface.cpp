/*
 * Builds an album cell with its cover, name and count views and connects them to the cell's
 * fields. Frames are left to the cell's own layout.
 */
#include "PhotosInterfaces.h"

#include <photos/PhotoAlbumCell.h>

#include <foundation/ColorUtilities.h>

#include <ui/ImageView.h>
#include <ui/Label.h>

#include <gfx/Font.h>

namespace photos {

std::vector<std::shared_ptr<ui::Object>> photoAlbumCellInterface(ui::Object*) {
    auto cell = ui::make<PhotoAlbumCell>(gfx::Rect{0, 0, 390, 80});
    auto cover = ui::make<ui::ImageView>();
    cover->setContentMode(ui::ContentMode::ScaleAspectFill);
    cover->setClipsToBounds(true);
    auto name = ui::make<ui::Label>();
    name->setFont(gfx::Font::systemFont(16, gfx::Font::Weight::Medium));
    name->setTextColor(foundation::ColorUtilities::text1());
    auto count = ui::make<ui::Label>();
    count->setFont(gfx::Font::systemFont(13));
    count->setTextColor(foundation::ColorUtilities::text2());
    // The cell's fields are weak references, so it is the content view that keeps these three
    // alive after this function returns.
    cell->contentView()->addSubview(cover);
    cell->contentView()->addSubview(name);
    cell->contentView()->addSubview(count);
    cell->coverImageView = cover;
    cell->nameLabel = name;
    cell->countLabel = count;
    // Must follow the assignments above: it rounds the cover through coverImageView and would skip
    // that while the field is empty.
    cell->awakeFromInterface();
    return {cell};
}

} // namespace photos
