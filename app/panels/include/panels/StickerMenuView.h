#pragma once

#include <materials/Sticker/StickerModel.h>

#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegateFlowLayout.h>
#include <ui/View.h>

#include <functional>
#include <memory>
#include <optional>

namespace ui {
class Button;
class CollectionView;
} // namespace ui

namespace panels {

// The sticker picker's tab strip: tab 0 is the overview of all packs, tab k names pack k of the sticker
// list (none without a list). As the strip scrolls, a shortcut back to the overview fades in at its left
// edge over the first 80 points. Main thread only.
class StickerMenuView : public ui::View,
                        public ui::CollectionViewDataSource,
                        public ui::CollectionViewDelegateFlowLayout {
public:
    using ui::View::View;

    static constexpr const char* kCellIdentifier = "cell";
    static constexpr double kContentInset = 10;
    // Strip scrolling over which the shortcut fades in.
    static constexpr double kButtonFadeDistance = 80;

    // Called with the tab the user chose (by a tap or the shortcut); not by setSelectedIndex().
    std::function<void(int index)> selectedIndexChanged;

    int selectedIndex() const { return m_selectedIndex; }
    // Stores `index`; a tab in range is selected, animated, and scrolled to the horizontal centre.
    void setSelectedIndex(int index);
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }
    const std::shared_ptr<ui::Button>& button() const { return m_button; }
    // The list the tabs show; reloadData() shows a new one.
    std::optional<materials::StickerModel> stickerData;

    // Builds the strip and the shortcut; once, on creation.
    virtual void setup();
    // The shortcut: back to tab 0, reported through selectedIndexChanged.
    virtual void handleButtonClick();
    // Reloads the tabs; with at least one pack, tab 0 is selected at once, scrolled to the left edge.
    void reloadData();
    // Packs + 1, or 0 without a list.
    int numberOfTabs() const;

    // ui::CollectionViewDataSource
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, const ui::IndexPath&) override;
    // ui::CollectionViewDelegateFlowLayout
    std::optional<gfx::Size> sizeForItem(ui::CollectionView&, ui::CollectionViewLayout&,
                                         const ui::IndexPath&) override;
    void didSelectItem(ui::CollectionView&, const ui::IndexPath&) override;
    void scrollViewDidScroll(ui::ScrollView&) override;

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::string tabTitle(int index) const;

    int m_selectedIndex{0};
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::shared_ptr<ui::Button> m_button;
};

} // namespace panels
