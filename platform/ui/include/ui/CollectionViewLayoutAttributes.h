#pragma once

#include <ui/IndexPath.h>

#include <gfx/Rect.h>

#include <string>

namespace ui {

// Where a layout puts one element of a collection view and how it shows.
struct CollectionViewLayoutAttributes {
    enum class Category { Cell, SupplementaryView, DecorationView };

    Category category{Category::Cell};
    // The kind of a supplementary or decoration view (empty for cells).
    std::string elementKind;
    IndexPath indexPath;
    // In the collection view's content coordinates.
    gfx::Rect frame;
    // Elements with a lower z-index lie below; decoration views default to
    // lying below everything else.
    int zIndex{0};
    double alpha{1};
    bool hidden{false};

    bool isCell() const { return category == Category::Cell; }
    bool operator==(const CollectionViewLayoutAttributes&) const = default;

    static CollectionViewLayoutAttributes cell(IndexPath indexPath, gfx::Rect frame) {
        return {Category::Cell, {}, indexPath, frame, 0, 1, false};
    }
    static CollectionViewLayoutAttributes supplementary(std::string kind, IndexPath indexPath,
                                                        gfx::Rect frame) {
        return {Category::SupplementaryView, std::move(kind), indexPath, frame, 0, 1, false};
    }
    static CollectionViewLayoutAttributes decoration(std::string kind, IndexPath indexPath, gfx::Rect frame) {
        return {Category::DecorationView, std::move(kind), indexPath, frame, -1, 1, false};
    }
};

} // namespace ui
