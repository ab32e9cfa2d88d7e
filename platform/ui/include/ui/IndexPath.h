#pragma once

#include <compare>

namespace ui {

// The place of an item (or table row) in a sectioned list. Ordered by
// section, then item.
struct IndexPath {
    int section{0};
    int item{0};

    static constexpr IndexPath forItem(int item, int section) { return {section, item}; }
    static constexpr IndexPath forRow(int row, int section) { return {section, row}; }
    // Tables call the item a row.
    constexpr int row() const { return item; }

    constexpr auto operator<=>(const IndexPath&) const = default;
};

} // namespace ui
