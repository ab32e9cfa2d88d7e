#pragma once

#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegateFlowLayout.h>
#include <ui/View.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {
class CollectionView;
class Label;
} // namespace ui

namespace avatar {

class AIAvatarAspectRatioListDelegate;

// The strip of the nine output ratios on the avatar crop screen, scrolling sideways. An item's position
// counted from 1 is the ratio code of the server request; "1:1" is selected at start. Every selection,
// also of the selected item, is told to the delegate. Create with ui::make<AIAvatarAspectRatioListView>();
// main thread only.
class AIAvatarAspectRatioListView : public ui::View,
                                    public ui::CollectionViewDataSource,
                                    public ui::CollectionViewDelegateFlowLayout {
public:
    struct Item {
        std::string title;
        // Width ÷ height.
        double aspectRatio{0};
    };

    using ui::View::View;

    // The row of the selected item.
    int selectedIndex() const { return m_selectedIndex; }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }
    const std::vector<Item>& dataArray() const { return m_dataArray; }

    std::weak_ptr<AIAvatarAspectRatioListDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<AIAvatarAspectRatioListDelegate> delegate) {
        m_delegate = std::move(delegate);
    }

    // Fills the items and builds the collection view (from construction).
    virtual void setupViews();

    // The one label that measures the titles of every strip, made on first use.
    static ui::Label& measuringLabel();

    static constexpr double kItemHeight = 32;
    // The shape's widest extent, and the room around shape and title together.
    static constexpr double kShapeBox = 16;
    static constexpr double kItemPadding = 28;

    // Data source and flow-layout delegate of the collection view.
    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView&, const ui::IndexPath&) override;
    std::optional<gfx::Size> sizeForItem(ui::CollectionView&, ui::CollectionViewLayout&,
                                         const ui::IndexPath&) override;
    void didSelectItem(ui::CollectionView&, const ui::IndexPath&) override;

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    int m_selectedIndex{0};
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::vector<Item> m_dataArray;
    std::weak_ptr<AIAvatarAspectRatioListDelegate> m_delegate;
};

} // namespace avatar
