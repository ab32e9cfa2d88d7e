#pragma once

#include <ui/IndexPath.h>
#include <ui/ScrollViewDelegate.h>

namespace ui {

// What a table view tells its delegate and asks it, besides the scroll view's
// own calls. Held weakly; defaults allow everything and do nothing.
class TableViewDelegate : public ScrollViewDelegate {
public:
    virtual bool shouldHighlightRow(TableView&, const IndexPath&) { return true; }
    virtual bool shouldSelectRow(TableView&, const IndexPath&) { return true; }
    // After a touch selected or deselected a row (not after selectRow()).
    virtual void didSelectRow(TableView&, const IndexPath&) {}
    virtual void didDeselectRow(TableView&, const IndexPath&) {}
    virtual void willDisplayCell(TableView&, TableViewCell&, const IndexPath&) {}
};

} // namespace ui
