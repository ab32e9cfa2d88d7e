#pragma once

#include <ui/Forward.h>
#include <ui/IndexPath.h>

#include <memory>
#include <string_view>

namespace ui {

// Supplies a collection view's sections, items and their views. Held weakly.
// cellForItem() is asked only for items coming into view; it should return
// a cell from the collection view's dequeueReusableCell().
class CollectionViewDataSource {
public:
    virtual ~CollectionViewDataSource() = default;

    virtual int numberOfSections(CollectionView&) { return 1; }
    virtual int numberOfItemsInSection(CollectionView&, int section) = 0;
    virtual std::shared_ptr<CollectionViewCell> cellForItem(CollectionView&, const IndexPath&) = 0;
    // Headers, footers and other supplementary views the layout places.
    virtual std::shared_ptr<CollectionReusableView>
    viewForSupplementaryElement(CollectionView&, std::string_view /*kind*/, const IndexPath&) {
        return nullptr;
    }
};

} // namespace ui
