#pragma once

#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegateFlowLayout.h>
#include <ui/IndexPath.h>
#include <ui/Object.h>

#include <memory>

namespace ui {
class CollectionView;
}

namespace panels {

class FilterSettingModel;

// Data source, delegate and flow-layout delegate of the adjust strip: one 68 × 52 tile per adjust row of
// the model, taps passed to the model. Create with ui::make<AdjustCollectionDelegate>(model,
// collectionView), then call setupCollectionView(). The collection view holds it weakly; its owner keeps
// it. Main thread only.
class AdjustCollectionDelegate : public ui::Object,
                                 public ui::CollectionViewDataSource,
                                 public ui::CollectionViewDelegateFlowLayout {
public:
    AdjustCollectionDelegate(std::shared_ptr<FilterSettingModel> model,
                             std::shared_ptr<ui::CollectionView> collectionView);

    const std::shared_ptr<FilterSettingModel>& model() const { return m_model; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }

    // Insets, spacing, cell registration; makes this the data source and delegate.
    virtual void setupCollectionView();

    int numberOfItemsInSection(ui::CollectionView& view, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& view,
                                                        const ui::IndexPath& indexPath) override;
    void didSelectItem(ui::CollectionView& view, const ui::IndexPath& indexPath) override;
    std::optional<gfx::Size> sizeForItem(ui::CollectionView& view, ui::CollectionViewLayout& layout,
                                         const ui::IndexPath& indexPath) override;

    static constexpr double kTileWidth = 68;
    static constexpr double kTileHeight = 52;
    static constexpr double kSideInset = 4;

private:
    std::shared_ptr<FilterSettingModel> m_model;
    std::shared_ptr<ui::CollectionView> m_collectionView;
};

} // namespace panels
