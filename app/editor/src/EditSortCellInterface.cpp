#include "EditSortCellInterface.h"

#include <editor/EditSortCell.h>
#include <editor/EditSortView.h>

#include <ui/ContentMode.h>
#include <ui/ImageView.h>

namespace editor {

namespace {

constexpr double kTileSide = 44;
constexpr double kThumbnailInset = 4;

} // namespace

std::vector<std::shared_ptr<ui::Object>> editSortCellInterface(ui::Object*) {
    auto cell = ui::make<EditSortCell>(gfx::Rect{0, 0, EditSortView::width, EditSortView::rowHeight});
    const auto& content = cell->contentView();
    // Rows are always the list's width and row height: fixed frames, so the thumbnail has its size
    // before the first layout pass.
    auto tile =
        ui::make<ui::View>(gfx::Rect{(EditSortView::width - kTileSide) / 2,
                                     (EditSortView::rowHeight - kTileSide) / 2, kTileSide, kTileSide});
    content->addSubview(tile);
    auto thumbnail = ui::make<ui::ImageView>(gfx::Rect{
        kThumbnailInset, kThumbnailInset, kTileSide - 2 * kThumbnailInset, kTileSide - 2 * kThumbnailInset});
    thumbnail->setContentMode(ui::ContentMode::ScaleAspectFit);
    tile->addSubview(thumbnail);
    cell->container = tile;
    cell->thumbnailImageView = thumbnail;
    cell->awakeFromInterface();
    return {cell};
}

} // namespace editor
