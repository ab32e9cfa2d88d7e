#pragma once

#include <ui/CollectionViewFlowLayout.h>

#include <functional>

namespace panels {

// The flow layout of the panels' swatch rows: one row between the collection view's top and bottom content
// insets (so the row never scrolls vertically), an item shorter than the row centred in it, and the items
// that `isHiddenItem` names laid out but hidden.
class SwatchFlowLayout : public ui::CollectionViewFlowLayout {
public:
    std::function<bool(const ui::IndexPath&)> isHiddenItem;

    gfx::Size collectionViewContentSize() const override;
    using ui::CollectionViewFlowLayout::layoutAttributesForElements;
    std::vector<Attributes> layoutAttributesForElements(const gfx::Rect& rect) const override;
    std::optional<Attributes> layoutAttributesForItem(const ui::IndexPath& indexPath) const override;

private:
    double rowHeight() const;
    Attributes adjusted(Attributes attributes) const;
};

} // namespace panels
