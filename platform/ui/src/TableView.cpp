/*
 * Makes a table out of a collection view whose flow layout has rows as wide as the view and no
 * gaps. The collection view only knows the Bridge, which passes its questions and events on to the
 * table's own data source and delegate with the table as sender. Both are held weakly and locked
 * for each call, so either may go away at any time. A long press reorders rows: they move on the
 * screen during the drag, and the data source hears of it once, at the end.
 */
#include <ui/CollectionViewDataSource.h>
#include <ui/CollectionViewDelegateFlowLayout.h>
#include <ui/CollectionViewFlowLayout.h>
#include <ui/LongPressGestureRecognizer.h>
#include <ui/TableView.h>
#include <ui/TableViewCell.h>
#include <ui/TableViewDataSource.h>
#include <ui/TableViewDelegate.h>

#include <algorithm>

namespace ui {

// Answers the collection view's questions from the table's data source and
// delegate.
class TableView::Bridge final : public CollectionViewDataSource, public CollectionViewDelegateFlowLayout {
public:
    explicit Bridge(TableView& table) : m_table(table) {}

    int numberOfSections(CollectionView&) override {
        auto source = m_table.m_dataSource.lock();
        // Without a data source the table counts as empty instead of failing.
        return source ? source->numberOfSections(m_table) : 0;
    }
    int numberOfItemsInSection(CollectionView&, int section) override {
        auto source = m_table.m_dataSource.lock();
        return source ? source->numberOfRowsInSection(m_table, section) : 0;
    }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView&, const IndexPath& indexPath) override {
        auto source = m_table.m_dataSource.lock();
        return source ? source->cellForRow(m_table, indexPath) : nullptr;
    }
    // The width is read from the bounds at each call and the height is one for all rows, so the
    // index path plays no part.
    std::optional<gfx::Size> sizeForItem(CollectionView&, CollectionViewLayout&, const IndexPath&) override {
        return gfx::Size{m_table.bounds().size.width, m_table.m_rowHeight};
    }

    // Without a delegate, rows can be highlighted and, below, selected.
    bool shouldHighlightItem(CollectionView&, const IndexPath& p) override {
        auto delegate = m_table.m_delegate.lock();
        return !delegate || delegate->shouldHighlightRow(m_table, p);
    }
    bool shouldSelectItem(CollectionView&, const IndexPath& p) override {
        auto delegate = m_table.m_delegate.lock();
        return !delegate || delegate->shouldSelectRow(m_table, p);
    }
    void didSelectItem(CollectionView&, const IndexPath& p) override {
        if (auto delegate = m_table.m_delegate.lock())
            delegate->didSelectRow(m_table, p);
    }
    void didDeselectItem(CollectionView&, const IndexPath& p) override {
        if (auto delegate = m_table.m_delegate.lock())
            delegate->didDeselectRow(m_table, p);
    }
    void willDisplayCell(CollectionView&, CollectionViewCell& cell, const IndexPath& p) override {
        auto delegate = m_table.m_delegate.lock();
        // The delegate is told only of cells that are TableViewCells; other cells are passed over
        // without a call.
        if (auto* row = dynamic_cast<TableViewCell*>(&cell); delegate && row)
            delegate->willDisplayCell(m_table, *row, p);
    }

    // The scroll view's calls go to the table's delegate as they are.
    void scrollViewDidScroll(ScrollView& v) override {
        forward([&](auto& d) { d.scrollViewDidScroll(v); });
    }
    void scrollViewWillBeginDragging(ScrollView& v) override {
        forward([&](auto& d) { d.scrollViewWillBeginDragging(v); });
    }
    // The target goes on by reference, so a change the delegate makes to it reaches the caller.
    void scrollViewWillEndDragging(ScrollView& v, gfx::Point velocity, gfx::Point& target) override {
        forward([&](auto& d) { d.scrollViewWillEndDragging(v, velocity, target); });
    }
    void scrollViewDidEndDragging(ScrollView& v, bool decelerate) override {
        forward([&](auto& d) { d.scrollViewDidEndDragging(v, decelerate); });
    }
    void scrollViewDidEndDecelerating(ScrollView& v) override {
        forward([&](auto& d) { d.scrollViewDidEndDecelerating(v); });
    }
    void scrollViewDidEndScrollingAnimation(ScrollView& v) override {
        forward([&](auto& d) { d.scrollViewDidEndScrollingAnimation(v); });
    }
    void scrollViewDidZoom(ScrollView& v) override {
        forward([&](auto& d) { d.scrollViewDidZoom(v); });
    }
    View* viewForZooming(ScrollView& v) override {
        auto delegate = m_table.m_delegate.lock();
        return delegate ? delegate->viewForZooming(v) : nullptr;
    }

private:
    // The locked pointer lives until the call returns, so the delegate can't be destroyed in the
    // middle of it.
    template <class F> void forward(F&& call) {
        if (auto delegate = m_table.m_delegate.lock())
            call(*delegate);
    }

    // A plain reference is enough because the table owns the bridge through m_bridge and hands the
    // collection view only weak pointers to it.
    TableView& m_table;
};

TableView::TableView(const gfx::Rect& frame) : CollectionView(frame, make<CollectionViewFlowLayout>()) {}

TableView::~TableView() = default;

void TableView::initialize() {
    CollectionView::initialize();
    // The static cast relies on the constructor, which passes a CollectionViewFlowLayout to the
    // base class.
    m_rows = std::static_pointer_cast<CollectionViewFlowLayout>(collectionViewLayout());
    m_rows->setMinimumLineSpacing(0);
    m_rows->setMinimumInteritemSpacing(0);
    m_bridge = std::make_shared<Bridge>(*this);
    // The base class is named because the table's own setDataSource and setDelegate, which take
    // the table's types, hide these. They get the bridge, while m_dataSource and m_delegate stay
    // for the user of the table.
    CollectionView::setDataSource(std::weak_ptr<CollectionViewDataSource>(m_bridge));
    CollectionView::setDelegate(std::weak_ptr<CollectionViewDelegate>(m_bridge));

    m_reorder = make<LongPressGestureRecognizer>();
    m_reorder->setMinimumPressDuration(0.3);
    // A weak capture, since the table holds the recognizer and a strong one would keep both alive
    // in a cycle.
    std::weak_ptr<TableView> weak = sharedAs<TableView>();
    m_reorder->addTarget([weak](GestureRecognizer&) {
        if (auto self = weak.lock())
            self->handleReorder();
    });
    addGestureRecognizer(m_reorder);
}

void TableView::setRowHeight(double height) {
    // Negative heights become 0. The bridge hands out the new height only when the layout asks for
    // sizes again, hence the invalidation.
    m_rowHeight = std::max(0.0, height);
    layoutDidInvalidate();
}

void TableView::setDataSource(std::weak_ptr<TableViewDataSource> dataSource) {
    m_dataSource = std::move(dataSource);
    // Counts and cells on the screen came from the old source, so all are fetched anew; a delegate
    // is looked up at each call and needs no reload.
    reloadData();
}

void TableView::setDelegate(std::weak_ptr<TableViewDelegate> delegate) {
    m_delegate = std::move(delegate);
}

std::shared_ptr<TableViewCell> TableView::dequeueReusableCell(std::string_view identifier,
                                                              const IndexPath& indexPath) {
    // Null when the cell made for the identifier is not a TableViewCell.
    return std::dynamic_pointer_cast<TableViewCell>(
        CollectionView::dequeueReusableCell(identifier, indexPath));
}

TableViewCell* TableView::cellForRow(const IndexPath& indexPath) const {
    return dynamic_cast<TableViewCell*>(cellForItem(indexPath));
}

gfx::Rect TableView::rectForRow(const IndexPath& indexPath) const {
    auto attributes = layoutAttributesForItem(indexPath);
    return attributes ? attributes->frame : gfx::Rect::null();
}

unsigned TableView::collectionPosition(RowPosition position) {
    switch (position) {
    case RowPosition::Top:
        return Top;
    case RowPosition::Middle:
        return CenteredVertically;
    case RowPosition::Bottom:
        return Bottom;
    case RowPosition::None:
        break;
    }
    return None;
}

void TableView::scrollToRow(const IndexPath& indexPath, RowPosition position, bool animated) {
    scrollToItem(indexPath, collectionPosition(position), animated);
}

void TableView::selectRow(std::optional<IndexPath> indexPath, bool animated, RowPosition position) {
    selectItem(indexPath, animated, collectionPosition(position));
}

std::optional<IndexPath> TableView::indexPathForSelectedRow() const {
    auto selected = indexPathsForSelectedItems();
    if (selected.empty())
        return std::nullopt;
    // With several rows selected this is just the first in the collection view's list.
    return selected.front();
}

// Runs the drag by the recognizer's state. m_reorderFrom is the row where the data source has it,
// m_reorderAt where it shows now; both are set from an accepted start until the end, and empty
// otherwise.
void TableView::handleReorder() {
    // Keeps the table alive through the method, whatever the data source does in its calls.
    auto self = sharedAs<TableView>();
    auto source = m_dataSource.lock();
    gfx::Point location = m_reorder->location(this);
    // Past either end, the finger stands for the first or last row.
    gfx::Point inside{location.x, std::clamp(location.y, 0.0, std::max(0.0, contentSize().height - 1))};
    switch (m_reorder->state()) {
    case GestureRecognizer::State::Began: {
        // The start uses the raw location, so a press past the last row picks up nothing. A
        // refusal leaves both positions empty, and the later states then return at once.
        auto row = indexPathForRow(location);
        if (!source || !row || !source->canMoveRow(*this, *row))
            return;
        m_reorderFrom = row;
        m_reorderAt = row;
        if (auto* cell = cellForRow(*row))
            cell->setHighlighted(true);
        break;
    }
    case GestureRecognizer::State::Changed: {
        if (!m_reorderAt)
            return;
        // With ten rows of 44 points, a finger at 500 is clamped to 439, still inside the last
        // row.
        auto target = indexPathForRow(inside);
        if (target && *target != *m_reorderAt) {
            moveItem(*m_reorderAt, *target);
            m_reorderAt = target;
            // Laying out now lets the next lookup under the finger see the rows in their new
            // places.
            layoutIfNeeded();
        }
        break;
    }
    case GestureRecognizer::State::Ended:
    case GestureRecognizer::State::Cancelled: {
        if (!m_reorderFrom || !m_reorderAt)
            return;
        IndexPath from = *m_reorderFrom;
        IndexPath at = *m_reorderAt;
        // Cleared before the data source is called, so a call back into the table finds no drag
        // under way; the copies above carry on.
        m_reorderFrom.reset();
        m_reorderAt.reset();
        if (auto* cell = cellForRow(at))
            cell->setHighlighted(false);
        // A cancelled drag, or one whose source is gone, is undone on the screen only: a row taken
        // from 2 to 5 goes back from 5 to 2.
        if (m_reorder->state() == GestureRecognizer::State::Cancelled || !source) {
            moveItem(at, from);
        } else if (from != at) {
            // The source gets the net move: a drag from 2 over 3 to 5 is reported once, as 2 to 5.
            source->moveRow(*this, from, at);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace ui
