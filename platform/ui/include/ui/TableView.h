#pragma once

#include <ui/CollectionView.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace ui {

// A single column of rows of one fixed height, in sections stacked one after
// another: a collection view whose layout is fixed, with its own data source
// and delegate. Rows are reused like collection view cells.
//
// Reordering: pressing a row the data source can move lifts it; dragging
// moves it from place to place (the rows between shift), and lifting asks
// the data source to move the row's data (cancelling puts it back).
// Main thread only. Create with make<TableView>(frame).
class TableView : public CollectionView {
public:
    explicit TableView(const gfx::Rect& frame = {});
    ~TableView() override;

    double rowHeight() const { return m_rowHeight; }
    void setRowHeight(double height);

    std::weak_ptr<TableViewDataSource> dataSource() const { return m_dataSource; }
    void setDataSource(std::weak_ptr<TableViewDataSource> dataSource);
    std::weak_ptr<TableViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<TableViewDelegate> delegate);

    std::shared_ptr<TableViewCell> dequeueReusableCell(std::string_view identifier,
                                                       const IndexPath& indexPath);

    int numberOfRows(int section) const { return numberOfItems(section); }
    void reloadRows(const std::vector<IndexPath>& indexPaths) { reloadItems(indexPaths); }
    TableViewCell* cellForRow(const IndexPath& indexPath) const;
    std::vector<IndexPath> indexPathsForVisibleRows() const { return indexPathsForVisibleItems(); }
    // The row at `point` (content coordinates).
    std::optional<IndexPath> indexPathForRow(gfx::Point point) const { return indexPathForItem(point); }
    gfx::Rect rectForRow(const IndexPath& indexPath) const;
    // Moves a row on screen only; the data source must follow.
    void moveRow(const IndexPath& from, const IndexPath& to) { moveItem(from, to); }

    enum class RowPosition { None, Top, Middle, Bottom };
    void scrollToRow(const IndexPath& indexPath, RowPosition position, bool animated);
    void selectRow(std::optional<IndexPath> indexPath, bool animated,
                   RowPosition position = RowPosition::None);
    void deselectRow(const IndexPath& indexPath, bool animated) { deselectItem(indexPath, animated); }
    std::optional<IndexPath> indexPathForSelectedRow() const;
    std::vector<IndexPath> indexPathsForSelectedRows() const { return indexPathsForSelectedItems(); }

    // The press that starts a reorder.
    LongPressGestureRecognizer& reorderGestureRecognizer() const { return *m_reorder; }
    // The row being dragged, where it is now.
    std::optional<IndexPath> reorderingRow() const { return m_reorderAt; }

protected:
    void initialize() override;

private:
    class Bridge;
    void handleReorder();
    static unsigned collectionPosition(RowPosition position);

    double m_rowHeight{44};
    std::weak_ptr<TableViewDataSource> m_dataSource;
    std::weak_ptr<TableViewDelegate> m_delegate;
    std::shared_ptr<Bridge> m_bridge;
    std::shared_ptr<CollectionViewFlowLayout> m_rows;
    std::shared_ptr<LongPressGestureRecognizer> m_reorder;
    std::optional<IndexPath> m_reorderFrom;
    std::optional<IndexPath> m_reorderAt;
};

} // namespace ui
