#pragma once

#include <ui/IndexPath.h>
#include <ui/ScrollViewDelegate.h>

#include <gfx/Point.h>

#include <memory>
#include <string_view>

namespace ui {

// What a collection view tells its delegate and asks it, besides the scroll
// view's own calls. Held weakly; defaults allow everything and do nothing.
class CollectionViewDelegate : public ScrollViewDelegate {
public:
    virtual bool shouldHighlightItem(CollectionView&, const IndexPath&) { return true; }
    virtual bool shouldSelectItem(CollectionView&, const IndexPath&) { return true; }
    virtual bool shouldDeselectItem(CollectionView&, const IndexPath&) { return true; }
    // After a touch selected or deselected an item (not after selectItem()).
    virtual void didSelectItem(CollectionView&, const IndexPath&) {}
    virtual void didDeselectItem(CollectionView&, const IndexPath&) {}
    // A cell or supplementary view is about to appear / has left the view.
    virtual void willDisplayCell(CollectionView&, CollectionViewCell&, const IndexPath&) {}
    virtual void didEndDisplayingCell(CollectionView&, CollectionViewCell&, const IndexPath&) {}
    virtual void willDisplaySupplementaryView(CollectionView&, CollectionReusableView&,
                                              std::string_view /*kind*/, const IndexPath&) {}
    // A long press on a shown item: the menu to open for it (`point` in the
    // collection view's space), or null for none.
    virtual std::shared_ptr<ContextMenuConfiguration>
    contextMenuConfigurationForItem(CollectionView&, const IndexPath&, gfx::Point /*point*/) {
        return nullptr;
    }
};

} // namespace ui
