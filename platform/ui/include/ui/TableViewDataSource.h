#pragma once

#include <ui/Forward.h>
#include <ui/IndexPath.h>

#include <memory>

namespace ui {

// Supplies a table view's sections and rows. Held weakly. cellForRow() is
// asked only for rows coming into view; it should return a cell from the
// table view's dequeueReusableCell().
class TableViewDataSource {
public:
    virtual ~TableViewDataSource() = default;

    virtual int numberOfSections(TableView&) { return 1; }
    virtual int numberOfRowsInSection(TableView&, int section) = 0;
    virtual std::shared_ptr<TableViewCell> cellForRow(TableView&, const IndexPath&) = 0;
    // Rows that may be reordered by pressing and dragging them.
    virtual bool canMoveRow(TableView&, const IndexPath&) { return false; }
    // A dragged row was dropped at `to` (the rows between have moved up or
    // down by one): update the data to match.
    virtual void moveRow(TableView&, const IndexPath& /*from*/, const IndexPath& /*to*/) {}
};

} // namespace ui
