/*
 * Lists the albums in dataArray as table rows and passes the tapped one to complete. The view
 * serves as data source and delegate of its own table. Covers arrive asynchronously while cells
 * are reused, so each cell carries the identifier of the cover it expects, and a late image for
 * another cover is dropped.
 */
#include <photos/PhotoAlbumCell.h>
#include <photos/PhotoAlbumView.h>

#include <foundation/ColorAssets.h>

#include <media/ImageManager.h>
#include <media/PhotoLibrary.h>

#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/TableView.h>

#include <core/DispatchQueue.h>

#include <gfx/Image.h>

#include <string>

namespace photos {

void PhotoAlbumView::initialize() {
    ui::View::initialize();
    setBackgroundColor(foundation::ColorAssets::named("Background3").value_or(gfx::Color::white()));
    auto table = tableView();
    table->setDataSource(weakAs<PhotoAlbumView>());
    table->setDelegate(weakAs<PhotoAlbumView>());
    table->setBackgroundColor(gfx::Color::clear());
    table->registerCellInterface("PhotoAlbumCell", cellIdentifier);
    table->setRowHeight(rowHeight);
    table->setContentInset({24, 0, 8, 0});
    addSubview(table);
}

const std::shared_ptr<ui::TableView>& PhotoAlbumView::tableView() {
    // Built on first use, so initialize and layoutSubviews can both ask for it without depending
    // on which comes first.
    if (!m_tableView)
        m_tableView = ui::make<ui::TableView>(bounds());
    return m_tableView;
}

void PhotoAlbumView::layoutSubviews() {
    ui::View::layoutSubviews();
    tableView()->setFrame(bounds());
}

int PhotoAlbumView::numberOfRowsInSection(ui::TableView&, int) {
    return int(dataArray.size());
}

std::shared_ptr<ui::TableViewCell> PhotoAlbumView::cellForRow(ui::TableView& table,
                                                              const ui::IndexPath& indexPath) {
    auto cell =
        std::dynamic_pointer_cast<PhotoAlbumCell>(table.dequeueReusableCell(cellIdentifier, indexPath));
    if (!cell || indexPath.item < 0 || std::size_t(indexPath.item) >= dataArray.size())
        return cell;
    const Album& album = dataArray[std::size_t(indexPath.item)];
    // Set on each reuse, even to no value, because the image callback below compares against it.
    cell->localIdentifier = album.coverAssetID;
    if (auto name = cell->nameLabel.lock())
        name->setText(album.title);
    if (auto count = cell->countLabel.lock())
        count->setText(std::to_string(album.count));

    std::optional<media::PhotoAsset> cover;
    if (album.coverAssetID) {
        auto lib = library ? library : media::PhotoLibrary::shared();
        const std::string ids[] = {*album.coverAssetID};
        // An identifier the library no longer finds leaves cover empty, and the row is then
        // treated like an album without a cover.
        cover = lib->fetchAssets(ids).firstObject();
    }
    if (!cover) {
        // A reused cell may still show another album's cover, so it is cleared when there is
        // nothing to load.
        if (auto imageView = cell->coverImageView.lock())
            imageView->setImage(nullptr);
        return cell;
    }
    std::weak_ptr<PhotoAlbumCell> weakCell = cell;
    media::ImageManager::defaultManager()->requestImage(
        *cover, coverSize, media::ImageContentMode::AspectFill, {},
        [weakCell, identifier = *album.coverAssetID](std::shared_ptr<const gfx::Image> image, const auto&) {
            // The comparison happens on the main queue, right before the image is set. If the cell
            // has moved on from cover A to cover B, the late image for A is ignored; two albums
            // with the same cover match, and the image suits both.
            core::DispatchQueue::main().async([weakCell, identifier, image = std::move(image)] {
                auto cell = weakCell.lock();
                if (!cell || cell->localIdentifier != identifier)
                    return;
                if (auto imageView = cell->coverImageView.lock())
                    imageView->setImage(std::const_pointer_cast<gfx::Image>(image));
            });
        });
    return cell;
}

void PhotoAlbumView::didSelectRow(ui::TableView& table, const ui::IndexPath& indexPath) {
    table.deselectRow(indexPath, true);
    // The row is deselected in any case, but an index outside dataArray or an unset handler
    // reports nothing.
    if (complete && indexPath.item >= 0 && std::size_t(indexPath.item) < dataArray.size())
        complete(dataArray[std::size_t(indexPath.item)]);
}

} // namespace photos
