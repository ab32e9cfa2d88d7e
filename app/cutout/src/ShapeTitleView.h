#pragma once

#include <materials/Shape/CutoutShapeModel.h>

#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegateFlowLayout.h>
#include <ui/View.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class CollectionView;
}

namespace cutout {

// The shape menu's row of category tabs; the first is chosen whenever the data changes. Main thread
// only.
class ShapeTitleView : public ui::View,
                       public ui::CollectionViewDelegateFlowLayout,
                       public ui::CollectionViewDataSource {
public:
    using ui::View::View;

    // Called with the title and index of a tab the user chooses.
    std::function<void(const std::string&, int)> selectHandle;

    const std::optional<materials::CutoutShapeModel>& data() const { return m_data; }
    void setData(std::optional<materials::CutoutShapeModel> data);
    const std::string& selectTitle() const { return m_selectTitle; }
    ui::CollectionView& collectionView();

    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, const ui::IndexPath&) override;
    std::optional<gfx::Size> sizeForItem(ui::CollectionView&, ui::CollectionViewLayout&,
                                         const ui::IndexPath&) override;
    void didSelectItem(ui::CollectionView&, const ui::IndexPath&) override;

protected:
    void initialize() override;

private:
    std::optional<materials::CutoutShapeModel> m_data;
    std::string m_selectTitle;
    std::shared_ptr<ui::CollectionView> m_collectionView;
};

} // namespace cutout
