#pragma once

#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegateFlowLayout.h>
#include <ui/View.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class CollectionView;
}

namespace panels {

// A horizontal strip of category titles drawn as pills, one of them selected, above a gallery that pages
// sideways. The host sets `defaultSelected`, calls selectIndex() with it (not animated), invalidates the
// strip's layout and sets `selectedIndexChanged`; while the gallery moves it reports the fractional page
// through scrollToProgress(), and when a page settles it calls selectIndex(). Each pill is its title's
// fitted width + 36 points wide and as high as the strip. Main thread only.
class TemplateMenuView : public ui::View,
                         public ui::CollectionViewDataSource,
                         public ui::CollectionViewDelegateFlowLayout {
public:
    using ui::View::View;

    static constexpr const char* kCellIdentifier = "cell";
    // Room around a title inside its pill.
    static constexpr double kTitlePadding = 36;
    static constexpr double kContentInset = 10;
    static constexpr double kScrollDuration = 0.25;

    // Called with the index the user tapped, after the strip selected it; never by the operations below.
    std::function<void(int index)> selectedIndexChanged;
    // The index the host selected first; kept for the host, the strip does not read it.
    int defaultSelected{0};

    int selectedIndex() const { return m_selectedIndex; }
    const std::vector<std::string>& dataArray() const { return m_dataArray; }
    // Replaces the titles; the host reloads the strip afterwards.
    void setDataArray(std::vector<std::string> titles) { m_dataArray = std::move(titles); }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }

    // Follows the fractional page position `x` of the host's gallery: the strip slides between title
    // ⌊x⌋ and the next in proportion and selects x rounded (when both are on screen). Not finite,
    // negative or past the last title: nothing happens.
    virtual void scrollToProgress(bool animated, double x);
    // Replaces the titles and selects `index` at once, centred.
    virtual void reloadData(std::vector<std::string> titles, int index);
    // Sets selectedIndex() at once; a title in range is selected and centred on the next turn of the
    // main queue (the index read then). Outside the titles nothing else changes.
    virtual void selectIndex(int index, bool animated);

    // ui::CollectionViewDataSource
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, const ui::IndexPath&) override;
    // ui::CollectionViewDelegateFlowLayout
    std::optional<gfx::Size> sizeForItem(ui::CollectionView&, ui::CollectionViewLayout&,
                                         const ui::IndexPath&) override;
    void didSelectItem(ui::CollectionView&, const ui::IndexPath&) override;

protected:
    void initialize() override;
    void layoutSubviews() override;
    virtual void setupCollectionView();

private:
    int itemCount() const { return int(m_dataArray.size()); }

    int m_selectedIndex{0};
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::vector<std::string> m_dataArray;
};

} // namespace panels
