#pragma once

#include <text/Style/InnerTextStyleModel.h>

#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegateFlowLayout.h>
#include <ui/View.h>

#include <gfx/AttributedString.h>

#include <functional>
#include <memory>
#include <vector>

namespace ui {
class CollectionView;
}

namespace text {

// The strip of ready-made looks on top of the style panel: the plain style, a separator, then one sample
// letter per preset of "InnerTextStyle.json". A tap reports the chosen look; nothing stays selected.
// Create with ui::make<InnerTextStyleView>(); main thread only.
class InnerTextStyleView : public ui::View,
                           public ui::CollectionViewDataSource,
                           public ui::CollectionViewDelegateFlowLayout {
public:
    using ui::View::View;

    // Asked on every tap; its answer decides for the presets only.
    std::function<bool()> canSelected;
    std::function<void(const InnerTextStyleModel&)> hasSelectedTextStyle;

    // The presets in file order; empty when the file is missing or does not decode.
    const std::vector<InnerTextStyleModel>& dataArray() const { return m_dataArray; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }

    // The sample letter of a preset: its fill, its outline when it has a width, and (with `withShadow`)
    // its shadow when it has a colour, blur and vertical offset.
    static gfx::AttributedString preview(const InnerTextStyleModel& style, bool withShadow);

    // Data source and flow-layout delegate of the strip.
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, const ui::IndexPath&) override;
    std::optional<gfx::Size> sizeForItem(ui::CollectionView&, ui::CollectionViewLayout&,
                                         const ui::IndexPath&) override;
    bool shouldSelectItem(ui::CollectionView&, const ui::IndexPath&) override;
    void didSelectItem(ui::CollectionView&, const ui::IndexPath&) override;

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    void loadData();

    std::vector<InnerTextStyleModel> m_dataArray;
    std::shared_ptr<ui::CollectionView> m_collectionView;
};

} // namespace text
