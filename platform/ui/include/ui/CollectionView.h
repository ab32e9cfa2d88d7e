#pragma once

#include <ui/CollectionViewLayoutAttributes.h>
#include <ui/IndexPath.h>
#include <ui/ScrollView.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace ui {

// A scrolling list or grid of items in sections, placed by a layout.
//
// Only the elements whose frames meet the visible area have views: the data
// source is asked for a cell when its item comes into view, and cells that
// leave go to a reuse queue by identifier, to be handed out again by
// dequeueReusableCell() (after prepareForReuse()). Asking for the cell of an
// item out of view answers null. Views follow the content in the layout
// pass (or layoutIfNeeded()).
//
// A tap on a cell highlights it while pressed and selects it on lift (or
// deselects it, when several may be selected), asking the delegate first.
// Main thread only. Create with make<CollectionView>(frame, layout).
class CollectionView : public ScrollView {
public:
    CollectionView(const gfx::Rect& frame, std::shared_ptr<CollectionViewLayout> layout);
    ~CollectionView() override;

    const std::shared_ptr<CollectionViewLayout>& collectionViewLayout() const { return m_layout; }
    void setCollectionViewLayout(std::shared_ptr<CollectionViewLayout> layout);

    std::weak_ptr<CollectionViewDataSource> dataSource() const { return m_dataSource; }
    void setDataSource(std::weak_ptr<CollectionViewDataSource> dataSource);
    // Also the scroll view's delegate.
    std::weak_ptr<CollectionViewDelegate> delegate() const { return m_delegate; }
    void setDelegate(std::weak_ptr<CollectionViewDelegate> delegate);

    // Registration and reuse.
    using CellFactory = std::function<std::shared_ptr<CollectionViewCell>()>;
    using ViewFactory = std::function<std::shared_ptr<CollectionReusableView>()>;
    void registerCell(std::string identifier, CellFactory factory);
    template <class T> void registerCellClass(std::string identifier) {
        registerCell(std::move(identifier), [] { return make<T>(); });
    }
    // Cells from the interface file `interfaceName`: its first top-level
    // object that is a cell (the file's builder connects the cell's outlets).
    void registerCellInterface(std::string interfaceName, std::string identifier);
    void registerSupplementaryView(std::string kind, std::string identifier, ViewFactory factory);
    template <class T> void registerSupplementaryClass(std::string kind, std::string identifier) {
        registerSupplementaryView(std::move(kind), std::move(identifier), [] { return make<T>(); });
    }
    // A cell from the reuse queue (prepared for reuse) or a new one; null,
    // with an error logged, for an identifier never registered.
    std::shared_ptr<CollectionViewCell> dequeueReusableCell(std::string_view identifier,
                                                            const IndexPath& indexPath);
    std::shared_ptr<CollectionReusableView> dequeueReusableSupplementaryView(std::string_view kind,
                                                                             std::string_view identifier,
                                                                             const IndexPath& indexPath);

    // The element kinds of flow layout headers and footers.
    static constexpr std::string_view elementKindSectionHeader = "CollectionElementKindSectionHeader";
    static constexpr std::string_view elementKindSectionFooter = "CollectionElementKindSectionFooter";

    // Counts as last loaded from the data source.
    int numberOfSections() const;
    int numberOfItems(int section) const;
    // Reloads counts and every visible view from the data source.
    void reloadData();
    // Asks the data source again for these items' cells (and the layout
    // for their places).
    void reloadItems(const std::vector<IndexPath>& indexPaths);
    // Moves an item on screen (the items between shift by one place); the
    // data source must already, or soon, give the same order.
    void moveItem(const IndexPath& from, const IndexPath& to);
    // Runs `updates` (changes to the data the data source reads), then
    // reloads; `completion` runs on the main queue afterwards.
    void performBatchUpdates(const std::function<void()>& updates,
                             std::function<void(bool finished)> completion = {});

    // Visible views.
    CollectionViewCell* cellForItem(const IndexPath& indexPath) const;
    std::vector<CollectionViewCell*> visibleCells() const;
    std::vector<IndexPath> indexPathsForVisibleItems() const;
    std::optional<IndexPath> indexPathForCell(const CollectionViewCell& cell) const;
    CollectionReusableView* supplementaryView(std::string_view kind, const IndexPath& indexPath) const;
    // The item at `point` (this view's content coordinates), shown or not.
    std::optional<IndexPath> indexPathForItem(gfx::Point point) const;
    // Where the item is, in this view's content coordinates (for an item of
    // a sideways-scrolling section, as it sits now).
    std::optional<CollectionViewLayoutAttributes> layoutAttributesForItem(const IndexPath& indexPath) const;

    // The scroll view of a section that scrolls on its own (null otherwise).
    ScrollView* scrollViewForSection(int section) const;

    // Selection.
    bool allowsSelection() const { return m_allowsSelection; }
    void setAllowsSelection(bool allows) { m_allowsSelection = allows; }
    bool allowsMultipleSelection() const { return m_allowsMultipleSelection; }
    void setAllowsMultipleSelection(bool allows);
    std::vector<IndexPath> indexPathsForSelectedItems() const;

    // Where scrollToItem() puts the item; one vertical and one horizontal
    // choice may be combined with |. Edges keep the content inset clear.
    enum ScrollPosition : unsigned {
        None = 0,
        Top = 1 << 0,
        CenteredVertically = 1 << 1,
        Bottom = 1 << 2,
        Left = 1 << 3,
        CenteredHorizontally = 1 << 4,
        Right = 1 << 5,
    };
    // Programmatic: the delegate is not asked or told.
    void selectItem(std::optional<IndexPath> indexPath, bool animated, unsigned scrollPosition = None);
    void deselectItem(const IndexPath& indexPath, bool animated);
    void scrollToItem(const IndexPath& indexPath, unsigned scrollPosition, bool animated);

    // The long-press menu of the items (see
    // CollectionViewDelegate::contextMenuConfigurationForItem); its
    // dismissMenu() closes an open one.
    ContextMenuInteraction* contextMenuInteraction() const { return m_contextMenuInteraction.get(); }

    // Called by the layout's invalidateLayout().
    void layoutDidInvalidate();

protected:
    void initialize() override;
    void layoutSubviews() override;
    void touchesBegan(const TouchSet& touches, const Event& event) override;
    void touchesMoved(const TouchSet& touches, const Event& event) override;
    void touchesEnded(const TouchSet& touches, const Event& event) override;
    void touchesCancelled(const TouchSet& touches, const Event& event) override;

private:
    struct Key {
        CollectionViewLayoutAttributes::Category category;
        std::string kind;
        IndexPath indexPath;
        auto operator<=>(const Key&) const = default;
    };
    struct Shown {
        std::shared_ptr<CollectionReusableView> view;
        int section{-1}; // the orthogonal section holding it, or -1
    };
    class SectionScrollDelegate;

    void loadCounts();
    void prepareLayoutIfNeeded();
    void updateSectionScrollers();
    void tile();
    std::shared_ptr<CollectionReusableView> makeView(const CollectionViewLayoutAttributes& attributes);
    void recycle(const Key& key, Shown& shown);
    void recycleAll();
    void place(View& host, const std::shared_ptr<CollectionReusableView>& view,
               const CollectionViewLayoutAttributes& attributes, bool isNew);
    std::optional<IndexPath> itemAt(const Touch& touch) const;
    void setHighlightedItem(std::optional<IndexPath> indexPath);

    std::shared_ptr<CollectionViewLayout> m_layout;
    std::weak_ptr<CollectionViewDataSource> m_dataSource;
    std::weak_ptr<CollectionViewDelegate> m_delegate;

    std::map<std::string, CellFactory, std::less<>> m_cellFactories;
    std::map<std::pair<std::string, std::string>, ViewFactory, std::less<>> m_supplementaryFactories;
    std::map<std::string, std::vector<std::shared_ptr<CollectionReusableView>>, std::less<>> m_reuseQueues;

    std::vector<int> m_counts;
    bool m_countsLoaded{false};
    bool m_layoutPrepared{false};
    gfx::Size m_preparedSize;
    std::map<Key, Shown> m_shown;
    std::map<int, std::shared_ptr<ScrollView>> m_sectionScrollers;
    std::shared_ptr<SectionScrollDelegate> m_sectionScrollDelegate;

    bool m_allowsSelection{true};
    bool m_allowsMultipleSelection{false};
    std::set<IndexPath> m_selected;
    std::optional<IndexPath> m_highlighted;
    std::optional<IndexPath> m_pressed;

    std::shared_ptr<ContextMenuInteractionDelegate> m_contextMenuDelegate;
    std::shared_ptr<ContextMenuInteraction> m_contextMenuInteraction;
};

} // namespace ui
