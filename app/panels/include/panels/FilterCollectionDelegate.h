#pragma once

#include <panels/FilterTilePreviews.h>

#include <materials/Filter/DownloadStatus.h>
#include <materials/Filter/FilterModel.h>

#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegate.h>
#include <ui/IndexPath.h>
#include <ui/Object.h>

#include <gfx/Rect.h>

#include <memory>
#include <optional>
#include <vector>

namespace ui {
class CollectionView;
struct LayoutEnvironment;
struct LayoutSection;
} // namespace ui

namespace panels {

class FilterSettingModel;

// Data source and delegate of the filter strip: one tile per entry of the model's filter list on a
// sideways-scrolling custom group (a narrow "none" tile first, thin dividers between groups), taps passed
// to the model. Create with ui::make<FilterCollectionDelegate>(model, collectionView): it sets the
// collection view up at once, and one main-queue turn later scrolls it to the model's selected filter.
// The collection view holds it weakly; its owner keeps it. Main thread only.
class FilterCollectionDelegate : public ui::Object,
                                 public ui::CollectionViewDataSource,
                                 public ui::CollectionViewDelegate {
public:
    FilterCollectionDelegate(std::shared_ptr<FilterSettingModel> model,
                             std::shared_ptr<ui::CollectionView> collectionView);

    const std::shared_ptr<FilterSettingModel>& model() const { return m_model; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }

    // Insets, layout, cell registration, then the deferred first scroll.
    virtual void setupCollectionView();
    // One download report: the visible tile at `indexPath` (if any) gets the ring and badge image; its
    // badge's visibility waits for the next reload.
    virtual void updateDownload(materials::DownloadStatus status, ui::IndexPath indexPath, double progress);

    // The strip's one section: the tile frames of `filterData` in a custom group as wide as they reach.
    ui::LayoutSection makeSection(const ui::LayoutEnvironment& environment) const;
    // The tile frames of the list, in list order, within the group.
    static std::vector<gfx::Rect> itemFrames(const std::vector<materials::FilterModel>& filterData);

    int numberOfItemsInSection(ui::CollectionView& view, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& view,
                                                        const ui::IndexPath& indexPath) override;
    void didSelectItem(ui::CollectionView& view, const ui::IndexPath& indexPath) override;

    static constexpr double kHeight = 76;
    static constexpr double kNoneWidth = 40;
    static constexpr double kTileWidth = 60;
    static constexpr double kSpacing = 4;
    static constexpr double kGroupGap = 12;
    static constexpr double kSectionInset = 12;

protected:
    void initialize() override;

private:
    // What a filter tile shows until its icon arrives: the filter on the layer's picture, else nothing
    // (a clear picture, so no placeholder plays).
    std::shared_ptr<gfx::Image> tilePicture(const materials::FilterModel& entry);
    // Made at the first tile, at the strip's display scale.
    FilterTilePreviews& previews();

    std::shared_ptr<FilterSettingModel> m_model;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::optional<FilterTilePreviews> m_previews;
};

} // namespace panels
