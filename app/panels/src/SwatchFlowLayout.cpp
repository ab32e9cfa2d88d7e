/*
 * Lays out a single row of cells centred vertically in the collection view, which the plain flow
 * layout would leave at the row's top. It takes the base layout's attributes and passes them
 * through one adjustment, for single items and for rectangles alike, so both queries agree on
 * positions. Cells chosen by the isHiddenItem callback are hidden but keep their place.
 */
#include <panels/SwatchFlowLayout.h>

#include <ui/CollectionView.h>

#include <algorithm>

namespace panels {

// The height left between the vertical insets: a view 60 high with insets of 5 and 5 gives 50.
// Never negative, and 0 while no collection view is attached.
double SwatchFlowLayout::rowHeight() const {
    const ui::CollectionView* view = collectionView();
    if (!view)
        return 0;
    return std::max(0.0, view->bounds().size.height - view->contentInset().vertical());
}

gfx::Size SwatchFlowLayout::collectionViewContentSize() const {
    // The height matches the visible row exactly, so there is nothing to scroll vertically.
    return {ui::CollectionViewFlowLayout::collectionViewContentSize().width, rowHeight()};
}

SwatchFlowLayout::Attributes SwatchFlowLayout::adjusted(Attributes attributes) const {
    if (!attributes.isCell())
        return attributes;
    const double row = rowHeight();
    // A cell 30 high in a row of 50 moves to y = 10. One as tall as the row or taller keeps its
    // place, since centring would give it a negative origin.
    if (attributes.frame.size.height < row)
        attributes.frame.origin.y = (row - attributes.frame.size.height) / 2;
    if (isHiddenItem && isHiddenItem(attributes.indexPath))
        attributes.hidden = true;
    return attributes;
}

std::vector<SwatchFlowLayout::Attributes>
SwatchFlowLayout::layoutAttributesForElements(const gfx::Rect& rect) const {
    // The flow layout placed every item at the row's top; widen the query so that a centred item is found.
    gfx::Rect wide = rect;
    // For a query from y = 20 to 30 in a row of 50, this asks the base layout for 0 to 50.
    wide.origin.y = std::min(rect.origin.y, 0.0);
    wide.size.height = std::max(rect.maxY(), rowHeight()) - wide.origin.y;
    std::vector<Attributes> found;
    for (auto& attributes : ui::CollectionViewFlowLayout::layoutAttributesForElements(wide)) {
        auto moved = adjusted(std::move(attributes));
        // The widened query also brings in cells outside the requested area; they are tested again
        // at their final position.
        if (moved.frame.intersects(rect))
            found.push_back(std::move(moved));
    }
    return found;
}

std::optional<SwatchFlowLayout::Attributes>
SwatchFlowLayout::layoutAttributesForItem(const ui::IndexPath& indexPath) const {
    auto attributes = ui::CollectionViewFlowLayout::layoutAttributesForItem(indexPath);
    if (!attributes)
        return attributes;
    return adjusted(std::move(*attributes));
}

} // namespace panels
