#pragma once

#include <cutout/CutoutMenuModel.h>
#include <cutout/CutoutMenuType.h>

#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegate.h>
#include <ui/View.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace core {
class UserDefaults;
}
namespace ui {
class CollectionView;
}

namespace cutout {

// The cutout screen's bottom strip: nine tool buttons in one horizontally scrolling row. It highlights
// the chosen tool, remembers the one before, rests at one of its two ends after each choice, and marks
// the precise tool with a breathing dot until that tool is first chosen. The host gives it the screen's
// width and a height of 64. Main thread only.
class CutoutMenuView : public ui::View,
                       public ui::CollectionViewDelegate,
                       public ui::CollectionViewDataSource {
public:
    // First-use flags are read from and stored in `defaults`, which must outlive the view.
    CutoutMenuView(const gfx::Rect& frame, core::UserDefaults& defaults);
    explicit CutoutMenuView(const gfx::Rect& frame);

    static constexpr const char* kHasShowPreciseAnimation = "hasShowPreciseAnimation";
    static constexpr const char* kHasUseMagic = "kHasUseMagic";
    static constexpr const char* kHasUseAuto = "kHasUseAuto";
    static constexpr const char* kHasUseSmooth = "kHasUseSmooth";

    // Called when the user chooses a tool (also the shape tool, which never becomes highlighted).
    std::function<void(CutoutMenuType)> selectHandle;
    // Called on every change of the strip's scroll position, swipes and animated scrolls alike.
    std::function<void()> didScroll;

    // The host reads and writes these directly, then reloads the collection view.
    CutoutMenuType selectType() const { return m_selectType; }
    void setSelectType(CutoutMenuType type) { m_selectType = type; }
    CutoutMenuType preSelectType() const { return m_preSelectType; }
    void setPreSelectType(CutoutMenuType type) { m_preSelectType = type; }
    bool shouldShowPreciseAnimation() const { return m_shouldShowPreciseAnimation; }
    void setShouldShowPreciseAnimation(bool show) { m_shouldShowPreciseAnimation = show; }

    bool hasUseMagic() const { return m_hasUseMagic; }
    bool hasUseAuto() const { return m_hasUseAuto; }
    bool hasUseSmooth() const { return m_hasUseSmooth; }

    ui::CollectionView& collectionView();
    const std::vector<CutoutMenuModel>& dataSource();

    // Collection view contract.
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, const ui::IndexPath&) override;
    bool shouldSelectItem(ui::CollectionView&, const ui::IndexPath&) override;
    void didSelectItem(ui::CollectionView&, const ui::IndexPath&) override;
    void scrollViewDidScroll(ui::ScrollView&) override;

    static constexpr const char* cellIdentifier = "CutoutMenuCell";

protected:
    void initialize() override;

private:
    core::UserDefaults* m_defaults;
    CutoutMenuType m_selectType{CutoutMenuType::unknown};
    CutoutMenuType m_preSelectType{CutoutMenuType::unknown};
    bool m_shouldShowPreciseAnimation{false};
    bool m_hasUseMagic{false};
    bool m_hasUseAuto{false};
    bool m_hasUseSmooth{false};
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::vector<CutoutMenuModel> m_dataSource;
};

} // namespace cutout
