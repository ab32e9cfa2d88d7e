#pragma once

namespace editor {

// What the layer list tells its owner. Rows count from the top layer; canvas positions from the bottom
// layer. Held weakly; the defaults do nothing and consent to expanding. Main thread.
class EditSortViewDelegate {
public:
    virtual ~EditSortViewDelegate() = default;

    // Row `row` was tapped.
    virtual void sortViewDidSelect(int /*row*/) {}
    // A drag ended: the layer at canvas position `from` now stands at `to` (equal when it came back).
    virtual void sortViewDidMove(int /*from*/, int /*to*/) {}
    // Asked before the collapsed list opens; false keeps it collapsed.
    virtual bool sortViewShouldExpand() { return true; }
};

} // namespace editor
