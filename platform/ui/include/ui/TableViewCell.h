#pragma once

#include <ui/CollectionViewCell.h>

namespace ui {

// One row of a table view: a content view over optional background views,
// selected and highlighted states, reuse by identifier (the same machinery
// as collection view cells).
class TableViewCell : public CollectionViewCell {
public:
    using CollectionViewCell::CollectionViewCell;
};

} // namespace ui
