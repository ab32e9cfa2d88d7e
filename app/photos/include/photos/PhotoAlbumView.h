#pragma once

#include <photos/Album.h>

#include <ui/TableViewDataSource.h>
#include <ui/TableViewDelegate.h>
#include <ui/View.h>

#include <gfx/Size.h>

#include <functional>
#include <memory>
#include <vector>

namespace media {
class PhotoLibrary;
}
namespace ui {
class TableView;
}

namespace photos {

// The drop-down list of albums under the picker's top bar: one row per album with its cover, name and
// count; choosing a row reports the album. The picker fills, places and animates it. Main thread only.
class PhotoAlbumView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    using ui::View::View;

    const std::shared_ptr<ui::TableView>& tableView();
    // Pixel size of the cover requests (not multiplied by the screen scale).
    gfx::Size coverSize{64, 64};
    std::vector<Album> dataArray;
    std::function<void(const Album&)> complete;
    // Where covers are looked up; the app's shared library unless set.
    std::shared_ptr<media::PhotoLibrary> library;

    static constexpr const char* cellIdentifier = "cell";
    static constexpr double rowHeight = 80;

    // Table data source and delegate.
    int numberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView&, const ui::IndexPath&) override;
    void didSelectRow(ui::TableView&, const ui::IndexPath&) override;

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::TableView> m_tableView;
};

} // namespace photos
