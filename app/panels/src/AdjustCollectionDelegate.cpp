/*
 * Fills the collection view of adjustment tiles from the model's adjustData() and passes taps back
 * to the model. setupCollectionView() has to run before the view asks for cells, because it
 * registers the cell interface that cellForItem() dequeues. Selection state is read from the model
 * each time a cell is filled, and nothing here reloads the view after a tap.
 */
#include <panels/AdjustCollectionDelegate.h>

#include <panels/AdjustSettingCell.h>
#include <panels/FilterSettingModel.h>

#include <foundation/LanguageUtil.h>

#include <ui/CollectionView.h>
#include <ui/CollectionViewFlowLayout.h>
#include <ui/Label.h>

namespace panels {

namespace {

constexpr const char* kCellIdentifier = "cell";

} // namespace

AdjustCollectionDelegate::AdjustCollectionDelegate(std::shared_ptr<FilterSettingModel> model,
                                                   std::shared_ptr<ui::CollectionView> collectionView)
    : m_model(std::move(model)), m_collectionView(std::move(collectionView)) {}

void AdjustCollectionDelegate::setupCollectionView() {
    ui::CollectionView& view = *m_collectionView;
    view.setContentInset({0, kSideInset, 0, kSideInset});
    auto self = sharedAs<AdjustCollectionDelegate>();
    // The view gets weak references only: this object already holds the view, and strong ones back
    // would keep both alive forever. Someone else must own the delegate.
    view.setDataSource(std::weak_ptr<ui::CollectionViewDataSource>(self));
    view.setDelegate(std::weak_ptr<ui::CollectionViewDelegate>(self));
    if (auto* flow = dynamic_cast<ui::CollectionViewFlowLayout*>(view.collectionViewLayout().get()))
        flow->setMinimumLineSpacing(0);
    view.registerCellInterface("AdjustSettingCell", kCellIdentifier);
}

int AdjustCollectionDelegate::numberOfItemsInSection(ui::CollectionView&, int) {
    return int(m_model->adjustData().size());
}

std::shared_ptr<ui::CollectionViewCell>
AdjustCollectionDelegate::cellForItem(ui::CollectionView& view, const ui::IndexPath& indexPath) {
    auto cell =
        std::dynamic_pointer_cast<AdjustSettingCell>(view.dequeueReusableCell(kCellIdentifier, indexPath));
    const auto& data = m_model->adjustData();
    // Null if the dequeued cell has another type; for an index outside the data the cell goes back
    // unfilled.
    if (!cell || indexPath.item < 0 || std::size_t(indexPath.item) >= data.size())
        return cell;
    const AdjustModel& item = data[std::size_t(indexPath.item)];
    cell->imageName = item.imageName.empty() ? std::nullopt : std::optional<std::string>(item.imageName);
    cell->selectedImageName = item.selectedImageName;
    // Must follow the two image names, since showSelected() picks the icon from them; with no
    // imageName it sets the colours and leaves the image alone.
    cell->showSelected(item.isSelected);
    // The dot marks an adjustment moved away from its default.
    if (cell->statusView)
        cell->statusView->setHidden(!item.isChanged());
    if (cell->titleLabel)
        cell->titleLabel->setText(foundation::LanguageUtil::stringWithKey(item.title));
    return cell;
}

void AdjustCollectionDelegate::didSelectItem(ui::CollectionView&, const ui::IndexPath& indexPath) {
    m_model->selectAdjust(indexPath, std::nullopt);
}

std::optional<gfx::Size> AdjustCollectionDelegate::sizeForItem(ui::CollectionView&, ui::CollectionViewLayout&,
                                                               const ui::IndexPath&) {
    return gfx::Size{kTileWidth, kTileHeight};
}

} // namespace panels
