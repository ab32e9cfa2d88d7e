/*
 * Shows the shape categories as a scrolling row of tabs, one item per category in a single
 * section. setData replaces the model, reloads the row and marks the first tab. A tap is stored as
 * the current title, reported through selectHandle and then scrolled to the middle.
 */
#include "ShapeTitleView.h"

#include "ShapeTitleCell.h"

#include <ui/CollectionView.h>
#include <ui/CollectionViewFlowLayout.h>

namespace cutout {

namespace {

constexpr const char* cellIdentifier = "ShapeTitleCell";

} // namespace

void ShapeTitleView::initialize() {
    ui::View::initialize();
    addSubview(collectionView().sharedAs<ui::View>());
}

ui::CollectionView& ShapeTitleView::collectionView() {
    if (m_collectionView)
        return *m_collectionView;
    auto layout = ui::make<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::CollectionViewFlowLayout::ScrollDirection::Horizontal);
    // In a row that scrolls sideways, the line spacing is the gap between neighbouring tabs.
    layout->setMinimumLineSpacing(24);
    layout->setMinimumInteritemSpacing(24);
    m_collectionView = ui::make<ui::CollectionView>(gfx::Rect{{0, 0}, bounds().size}, layout);
    m_collectionView->setContentInset({0, 20, 0, 20});
    m_collectionView->setBackgroundColor(gfx::Color::clear());
    m_collectionView->setShowsHorizontalScrollIndicator(false);
    m_collectionView->setShowsVerticalScrollIndicator(false);
    // Passed on as weak pointers, since this view owns the collection view and must not be kept
    // alive by it.
    auto self = sharedAs<ShapeTitleView>();
    m_collectionView->setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(self));
    m_collectionView->setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(self));
    m_collectionView->registerCellClass<ShapeTitleCell>(cellIdentifier);
    return *m_collectionView;
}

// With no data or no categories the current title becomes empty, the row is cleared and nothing is
// selected.
void ShapeTitleView::setData(std::optional<materials::CutoutShapeModel> data) {
    m_data = std::move(data);
    const bool any = m_data && !m_data->category.empty();
    m_selectTitle = any ? m_data->category.front().title : std::string();
    auto& tabs = collectionView();
    // Has to come before the selection, so that item 0 of the new data exists when it is selected.
    tabs.reloadData();
    if (!any)
        return;
    // The blocks may be held by the collection view, which this view owns, so they refer back to
    // it weakly.
    std::weak_ptr<ShapeTitleView> weak = weakAs<ShapeTitleView>();
    tabs.performBatchUpdates(
        [weak] {
            if (auto self = weak.lock())
                self->collectionView().selectItem(ui::IndexPath{0, 0}, true,
                                                  ui::CollectionView::CenteredHorizontally);
        },
        [weak](bool) {
            // Sets the state on the cell itself once the updates have ended, so the bar and colour
            // show. There may be no cell for the item, hence the test.
            if (auto self = weak.lock())
                if (auto* cell = self->collectionView().cellForItem({0, 0}))
                    cell->setSelected(true);
        });
}

int ShapeTitleView::numberOfItemsInSection(ui::CollectionView&, int) {
    return m_data ? int(m_data->category.size()) : 0;
}

std::shared_ptr<ui::CollectionViewCell> ShapeTitleView::cellForItem(ui::CollectionView& view,
                                                                    const ui::IndexPath& indexPath) {
    auto cell =
        std::dynamic_pointer_cast<ShapeTitleCell>(view.dequeueReusableCell(cellIdentifier, indexPath));
    if (cell && m_data)
        cell->setTitle(m_data->category.at(std::size_t(indexPath.item)).title);
    return cell;
}

std::optional<gfx::Size> ShapeTitleView::sizeForItem(ui::CollectionView&, ui::CollectionViewLayout&,
                                                     const ui::IndexPath& indexPath) {
    if (!m_data)
        return std::nullopt;
    // The size comes ready from the model and is not measured here, so tabs can differ in width.
    return m_data->category.at(std::size_t(indexPath.item)).titleSize;
}

void ShapeTitleView::didSelectItem(ui::CollectionView& view, const ui::IndexPath& indexPath) {
    if (!m_data)
        return;
    m_selectTitle = m_data->category.at(std::size_t(indexPath.item)).title;
    // The index is the category's position, which the shape menu uses as its section number. The
    // title is passed as a reference to m_selectTitle, so a setData call inside the handler would
    // change it.
    if (selectHandle)
        selectHandle(m_selectTitle, indexPath.item);
    view.scrollToItem(indexPath, ui::CollectionView::CenteredHorizontally, true);
}

} // namespace cutout
