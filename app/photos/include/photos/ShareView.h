#pragma once

#include <photos/SharePlatformType.h>

#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegate.h>
#include <ui/View.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class CollectionView;
}

namespace photos {

// A horizontal row of the eight share targets, each an icon over its title, for the after-save page.
// It only reports the target picked. Built in code. Main thread only.
class ShareView : public ui::View, public ui::CollectionViewDataSource, public ui::CollectionViewDelegate {
public:
    using ui::View::View;

    struct Item {
        std::string title;
        std::string imageName;
        SharePlatformType type;
    };

    // The order the targets are shown in.
    static const std::vector<SharePlatformType>& order();

    void setSelectHandle(std::function<void(SharePlatformType)> handle) {
        m_selectHandle = std::move(handle);
    }
    const std::shared_ptr<ui::CollectionView>& collectionView() const { return m_collectionView; }
    const std::vector<Item>& dataSource() const { return m_dataSource; }

    int numberOfItemsInSection(ui::CollectionView&, int section) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& view,
                                                        const ui::IndexPath& path) override;
    void didSelectItem(ui::CollectionView&, const ui::IndexPath& path) override;

protected:
    void initialize() override;

private:
    std::function<void(SharePlatformType)> m_selectHandle;
    std::shared_ptr<ui::CollectionView> m_collectionView;
    std::vector<Item> m_dataSource;
};

} // namespace photos
