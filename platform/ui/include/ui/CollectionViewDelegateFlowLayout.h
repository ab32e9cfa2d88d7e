/*
 * Lets a collection view's delegate vary flow layout measures by item or section. Since the
 * defaults answer empty, a subclass overrides only the measures it needs.
 */
#pragma once

#include <ui/CollectionViewDelegate.h>

#include <gfx/EdgeInsets.h>
#include <gfx/Size.h>

#include <optional>

namespace ui {

// Per-item and per-section measures a flow layout asks its collection view's
// delegate for; an empty answer means the layout's own property.
class CollectionViewDelegateFlowLayout : public CollectionViewDelegate {
public:
    // Returning `{}` gives an empty optional, whereas `gfx::Size{}` is an answer of zero size.
    virtual std::optional<gfx::Size> sizeForItem(CollectionView&, CollectionViewLayout&, const IndexPath&) {
        return std::nullopt;
    }
    virtual std::optional<gfx::EdgeInsets> insetForSection(CollectionView&, CollectionViewLayout&, int) {
        return std::nullopt;
    }
    // Between rows when scrolling vertically, between columns when scrolling horizontally.
    virtual std::optional<double> minimumLineSpacingForSection(CollectionView&, CollectionViewLayout&, int) {
        return std::nullopt;
    }
    virtual std::optional<double> minimumInteritemSpacingForSection(CollectionView&, CollectionViewLayout&,
                                                                    int) {
        return std::nullopt;
    }
    // Only the extent along the scrolling direction counts: the height in a vertical list.
    virtual std::optional<gfx::Size> referenceSizeForHeader(CollectionView&, CollectionViewLayout&, int) {
        return std::nullopt;
    }
    virtual std::optional<gfx::Size> referenceSizeForFooter(CollectionView&, CollectionViewLayout&, int) {
        return std::nullopt;
    }
};

} // namespace ui
