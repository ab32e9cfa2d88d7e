/*
 * Exercises a collection view with a flow layout inside a window: which cells it requests, how
 * scrolling, touches and reloads change them, and what it reports as visible or selected. The
 * fixture lays the view out once before each test body, so its first requests are already logged.
 * Tests then change the offset, the data or the settings, run a layout pass or advance time, and
 * compare the logs kept by the data source and the delegate with the view's own answers. Those
 * logs accumulate, so tests clear them before measuring a new step.
 */
#include "support/CollectionFixtures.h"
#include "support/UiTest.h"

#include <ui/CollectionViewFlowLayout.h>
#include <ui/InterfaceRegistry.h>
#include <ui/ScrollViewDelegate.h>
#include <ui/Window.h>

#include <algorithm>
#include <set>

namespace {

using ui::IndexPath;
using Paths = std::vector<IndexPath>;

// Both ends are included, so range(0, 0, 11) gives twelve paths; a last below first gives an empty
// list.
Paths range(int section, int first, int last) {
    Paths paths;
    for (int item = first; item <= last; ++item)
        paths.push_back({section, item});
    return paths;
}

// Takes a copy, so the caller's log keeps its order. Used where a test cares which items were
// asked for, not in what sequence.
Paths sorted(Paths paths) {
    std::sort(paths.begin(), paths.end());
    return paths;
}

} // namespace

// A 300 × 400 list of 100 × 100 items without spacing: three to a row, four
// rows on screen.
class CollectionViews : public UiTest {
protected:
    // The view sits at the window's origin, so while the list is unscrolled a touch point in the
    // window is also a point in the content. The closing layout pass makes the first twelve cells.
    void SetUp() override {
        UiTest::SetUp();
        window = ui::make<ui::Window>(gfx::Rect{0, 0, 390, 844}, 1.0);
        layout = ui::make<ui::CollectionViewFlowLayout>();
        layout->setItemSize({100, 100});
        layout->setMinimumLineSpacing(0);
        layout->setMinimumInteritemSpacing(0);
        view = ui::make<ui::CollectionView>(gfx::Rect{0, 0, 300, 400}, layout);
        // The factory runs only when a new cell has to be built, so made counts creations; a
        // recycled cell leaves it unchanged.
        view->registerCell("number", [this] {
            ++made;
            return ui::make<NumberCell>();
        });
        items = std::make_shared<Items>(std::vector<int>{1000});
        watcher = std::make_shared<Watcher>();
        view->setDataSource(items);
        view->setDelegate(watcher);
        window->addSubview(view);
        window->layoutIfNeeded();
        fingers = std::make_unique<Fingers>(*window);
    }

    // Cells are brought up to date during layout, so the pass must follow the new offset before a
    // test inspects them.
    void scrollTo(double y) {
        view->setContentOffset({0, y});
        window->layoutIfNeeded();
    }

    // Lets time pass between down and up, and again afterwards, so that timed touch handling has
    // run before the caller checks the outcome. With the list unscrolled, {150, 150} is row 1,
    // column 1: item 1 * 3 + 1 = 4.
    void tap(gfx::Point p) {
        fingers->down(1, p);
        advance(0.05);
        fingers->up(1, p);
        advance(0.5);
    }

    // Sums over visible cells only, so cells waiting to be reused add nothing. The cast relies on
    // every registered factory producing a NumberCell.
    int reuses() const {
        int total = 0;
        for (auto* cell : view->visibleCells())
            total += static_cast<NumberCell*>(cell)->reuses;
        return total;
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::CollectionViewFlowLayout> layout;
    std::shared_ptr<ui::CollectionView> view;
    std::shared_ptr<Items> items;
    std::shared_ptr<Watcher> watcher;
    std::unique_ptr<Fingers> fingers;
    int made{0};
};

TEST_F(CollectionViews, AsksOnlyForVisibleCellsAndReusesThem) {
    EXPECT_EQ(sorted(items->asked), range(0, 0, 11));
    EXPECT_EQ(view->indexPathsForVisibleItems(), range(0, 0, 11));
    EXPECT_EQ(made, 12);
    // 1000 items at three to a row fill 333 rows and leave one item over, hence 334 rows.
    EXPECT_EQ(view->contentSize(), (gfx::Size{300, 334 * 100}));

    // Half a row down: a fifth row shows, and one more cell is needed.
    items->asked.clear();
    // The view now covers y 50 to 450, touching rows 0 to 4. Items 0 to 11 keep their cells, so
    // only 12 to 14 are requested.
    scrollTo(50);
    EXPECT_EQ(sorted(items->asked), range(0, 12, 14));
    EXPECT_EQ(made, 15);

    // Far away: the same cells come back for other items.
    items->asked.clear();
    // Offset 10000 is the top of row 100, whose first item is 300. Four whole rows fit, so twelve
    // of the fifteen existing cells are enough.
    scrollTo(10000);
    EXPECT_EQ(sorted(items->asked), range(0, 300, 311));
    EXPECT_EQ(made, 15);
    EXPECT_EQ(reuses(), 12);
    for (auto* cell : view->visibleCells()) {
        auto* number = static_cast<NumberCell*>(cell);
        EXPECT_EQ(number->shows, view->indexPathForCell(*cell));
        EXPECT_EQ(cell->superview(), view.get());
        // Placed where the layout says.
        EXPECT_EQ(cell->frame(), layout->layoutAttributesForItem(*number->shows)->frame);
    }
    // Items out of view have no cell; those in view have theirs.
    EXPECT_EQ(view->cellForItem({0, 0}), nullptr);
    // Item 312 starts at y 10400, exactly on the lower edge of the visible area, and touching that
    // edge does not count as visible.
    EXPECT_EQ(view->cellForItem({0, 312}), nullptr);
    ASSERT_NE(view->cellForItem({0, 300}), nullptr);
    EXPECT_EQ(static_cast<NumberCell*>(view->cellForItem({0, 300}))->shows, (IndexPath{0, 300}));

    // Staying put asks for nothing.
    items->asked.clear();
    // Without this the next call could skip layout altogether, and an empty log would prove
    // nothing about a repeated pass.
    view->setNeedsLayout();
    window->layoutIfNeeded();
    EXPECT_TRUE(items->asked.empty());
}

TEST_F(CollectionViews, ScrollToItemPutsTheItemWhereAsked) {
    struct Case {
        unsigned position;
        int item;
        double offset;
    };
    // Item 500 is in row 166 (y 16600 to 16700); the list ends at 33400.
    const Case cases[] = {
        {ui::CollectionView::CenteredVertically, 500, 16650 - 200},
        {ui::CollectionView::Top, 500, 16600},
        {ui::CollectionView::Bottom, 500, 16700 - 400},
        {ui::CollectionView::Top, 999, 33400 - 400}, // never past the end
        {ui::CollectionView::CenteredVertically, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        // Unanimated scrolling sets the offset at once, so no layout is needed to read it. Results
        // are clamped at both ends: item 1 centred would need 50 - 200 = -150 and gives 0, while
        // item 999 at the top would need 33300 and gives 33000.
        view->scrollToItem({0, c.item}, c.position, false);
        EXPECT_EQ(view->contentOffset(), (gfx::Point{0, c.offset}));
    }
    // The last case left the list at the top, so item 500 has to be brought back and laid out
    // before it has a cell.
    view->scrollToItem({0, 500}, ui::CollectionView::CenteredVertically, false);
    window->layoutIfNeeded();
    auto* cell = view->cellForItem({0, 500});
    ASSERT_NE(cell, nullptr);
    // Converts to window coordinates. The item's middle, 16650, less the offset 16450 is 200, the
    // middle of the 400 high view.
    gfx::Rect onScreen = cell->convert(cell->bounds(), nullptr);
    EXPECT_EQ(onScreen.midY(), view->frame().midY());

    // Animated: gets there over frames.
    view->scrollToItem({0, 900}, ui::CollectionView::Top, true);
    // Item 900 starts row 300, at y 30000. Soon after the start the offset must still be short of
    // that; once the animation has ended it must match exactly.
    advance(0.1);
    EXPECT_LT(view->contentOffset().y, 30000);
    advance(0.5);
    EXPECT_EQ(view->contentOffset().y, 30000);
}

TEST_F(CollectionViews, TapSelectsThroughTheDelegate) {
    tap({150, 150}); // item 4
    EXPECT_EQ(watcher->calls, (std::vector<std::string>{"select 0.4"}));
    EXPECT_EQ(view->indexPathsForSelectedItems(), (Paths{{0, 4}}));
    EXPECT_TRUE(view->cellForItem({0, 4})->isSelected());

    // Another item replaces it.
    tap({50, 50});
    // The old item's deselection is reported before the new item's selection.
    EXPECT_EQ(watcher->calls, (std::vector<std::string>{"select 0.4", "deselect 0.4", "select 0.0"}));
    EXPECT_FALSE(view->cellForItem({0, 4})->isSelected());
    EXPECT_EQ(view->indexPathsForSelectedItems(), (Paths{{0, 0}}));

    // A refused item changes nothing.
    watcher->calls.clear();
    // The refusal stays in force for the rest of the test, so the later taps use other items.
    watcher->refuse = IndexPath{0, 1};
    tap({150, 50});
    EXPECT_TRUE(watcher->calls.empty());
    EXPECT_EQ(view->indexPathsForSelectedItems(), (Paths{{0, 0}}));

    // Several at once: a second tap deselects.
    view->setAllowsMultipleSelection(true);
    // Item 0 is still selected from the single-selection steps and stays so when several are
    // allowed, which is why it appears in the final list beside item 5.
    tap({250, 50});
    tap({250, 50});
    tap({250, 150});
    EXPECT_EQ(watcher->calls, (std::vector<std::string>{"select 0.2", "deselect 0.2", "select 0.5"}));
    EXPECT_EQ(view->indexPathsForSelectedItems(), (Paths{{0, 0}, {0, 5}}));

    // Selection off: taps do nothing.
    watcher->calls.clear();
    view->setAllowsSelection(false);
    tap({50, 250});
    EXPECT_TRUE(watcher->calls.empty());
}

TEST_F(CollectionViews, PressingHighlightsAndDraggingAwayCancels) {
    fingers->down(1, {150, 150});
    advance(0.3); // past the scroll view's touch delay
    auto* cell = view->cellForItem({0, 4});
    EXPECT_TRUE(cell->isHighlighted());
    // No time passes after the finger lifts: the highlight must clear and the selection must
    // appear within the touch-up itself.
    fingers->up(1, {150, 150});
    EXPECT_FALSE(cell->isHighlighted());
    EXPECT_TRUE(cell->isSelected());

    // A drag scrolls instead of selecting.
    watcher->calls.clear();
    // Starts on item 9 and moves up 20 points at a time, 200 in all. The final check asks only for
    // more than 100, not for an exact distance.
    fingers->down(1, {50, 350});
    for (int i = 1; i <= 10; ++i) {
        advance(0.02);
        fingers->move(1, {50, 350 - 20.0 * i});
    }
    advance(0.3);
    fingers->up(1, {50, 150});
    EXPECT_TRUE(watcher->calls.empty());
    EXPECT_GT(view->contentOffset().y, 100);
}

TEST_F(CollectionViews, ProgrammaticSelectionKeepsToItemsScrolledAway) {
    view->selectItem(IndexPath{0, 2}, false);
    EXPECT_TRUE(watcher->calls.empty()); // the delegate is not told
    EXPECT_TRUE(view->cellForItem({0, 2})->isSelected());

    // Far away and back: the new cell shows the selection, reused ones do not.
    view->selectItem(IndexPath{0, 600}, false, ui::CollectionView::CenteredVertically);
    window->layoutIfNeeded();
    EXPECT_EQ(view->indexPathsForSelectedItems(), (Paths{{0, 600}}));
    ASSERT_NE(view->cellForItem({0, 600}), nullptr);
    EXPECT_TRUE(view->cellForItem({0, 600})->isSelected());
    // Recycled cells may have shown the selected item earlier, so each visible cell's state is
    // compared with the item it shows now.
    for (auto* cell : view->visibleCells())
        EXPECT_EQ(cell->isSelected(), (view->indexPathForCell(*cell) == IndexPath{0, 600}));

    view->deselectItem({0, 600}, false);
    EXPECT_FALSE(view->cellForItem({0, 600})->isSelected());
    EXPECT_TRUE(view->indexPathsForSelectedItems().empty());

    // With selection off, selecting does nothing.
    view->setAllowsSelection(false);
    view->selectItem(IndexPath{0, 601}, false);
    EXPECT_TRUE(view->indexPathsForSelectedItems().empty());
}

TEST_F(CollectionViews, ReloadingAsksAgain) {
    items->asked.clear();
    view->reloadItems({{0, 1}, {0, 900}});
    window->layoutIfNeeded();
    EXPECT_EQ(items->asked, (Paths{{0, 1}})); // the other is out of view

    items->asked.clear();
    // Changing the counts in the data source is not enough; the view takes them up on reloadData,
    // which also drops the selection made on the next line.
    items->counts = {5, 2};
    view->selectItem(IndexPath{0, 0}, false);
    view->reloadData();
    EXPECT_EQ(view->numberOfSections(), 2);
    EXPECT_EQ(view->numberOfItems(1), 2);
    // A section that does not exist reports zero items.
    EXPECT_EQ(view->numberOfItems(7), 0);
    window->layoutIfNeeded();
    // Section 1 begins on a new row.
    EXPECT_EQ(sorted(items->asked), sorted({{0, 0}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {1, 0}, {1, 1}}));
    EXPECT_TRUE(view->indexPathsForSelectedItems().empty());
    // Five items take two rows and section 1 takes one more, at 100 each.
    EXPECT_EQ(view->contentSize().height, 300);

    // A batch update rereads the counts and keeps a selection made in it.
    bool finished = false;
    view->performBatchUpdates(
        [&] {
            // The counts change inside the update block, so the view has to read them after the
            // block has run. Unlike reloadData, this path leaves the new selection in place.
            items->counts = {1};
            view->selectItem(IndexPath{0, 0}, false);
        },
        [&](bool done) { finished = done; });
    window->layoutIfNeeded();
    EXPECT_EQ(view->indexPathsForVisibleItems(), (Paths{{0, 0}}));
    EXPECT_EQ(view->indexPathsForSelectedItems(), (Paths{{0, 0}}));
    // The completion is checked only after a turn, so it need not have run by the time
    // performBatchUpdates returns.
    turn();
    EXPECT_TRUE(finished);
}

TEST_F(CollectionViews, ItemAtAPoint) {
    struct Case {
        gfx::Point point;
        std::optional<IndexPath> item;
    };
    const Case cases[] = {
        {{0, 0}, IndexPath{0, 0}},        {{299, 99}, IndexPath{0, 2}}, {{100, 100}, IndexPath{0, 4}},
        {{50, 33350}, IndexPath{0, 999}}, {{150, 33350}, std::nullopt}, // the last row has one item
        {{150, -10}, std::nullopt},
    };
    // Points are in content coordinates: y 33350 finds item 999 although the list is not scrolled.
    // A shared corner goes to the item that begins there, so {100, 100} is item 4, not 0, 1 or 3.
    for (const auto& c : cases)
        EXPECT_EQ(view->indexPathForItem(c.point), c.item) << c.point.x << "," << c.point.y;
}

TEST_F(CollectionViews, UnregisteredIdentifiersGiveNoCell) {
    // The data source now asks for an identifier nobody registered. The reload must also drop the
    // twelve cells already on screen, leaving none visible.
    items->identifier = "missing";
    view->reloadData();
    window->layoutIfNeeded();
    EXPECT_TRUE(view->visibleCells().empty());
    EXPECT_EQ(view->dequeueReusableCell("missing", {0, 0}), nullptr);
}

TEST_F(CollectionViews, CellsFromAnInterfaceFile) {
    // The interface's builder makes the cell and connects its outlet.
    int built = 0;
    // The builder lists the badge before the cell, so the view has to pick the cell out of the
    // returned objects and cannot just take the first.
    ui::InterfaceRegistry::shared().registerInterface("BadgeCell", [&](ui::Object*) {
        ++built;
        auto cell = ui::make<NumberCell>();
        auto badge = ui::make<ui::View>(gfx::Rect{5, 5, 10, 10});
        badge->setTag(7);
        cell->contentView()->addSubview(badge);
        return std::vector<std::shared_ptr<ui::Object>>{badge, cell};
    });
    view->registerCellInterface("BadgeCell", "badge");
    items->identifier = "badge";
    // Registering an interface that does not exist is accepted here; the failure shows as a null
    // cell on dequeue.
    view->registerCellInterface("NoSuchInterface", "missing");
    view->reloadData();
    window->layoutIfNeeded();
    EXPECT_EQ(built, 12);
    for (auto* cell : view->visibleCells())
        EXPECT_NE(cell->viewWithTag(7), nullptr);
    // Scrolling reuses them instead of loading the file again.
    scrollTo(5000);
    // Offset 5000 lies on a row boundary, so twelve cells still suffice; an offset between rows
    // would show a fifth row and build three more.
    EXPECT_EQ(built, 12);
    EXPECT_EQ(view->dequeueReusableCell("missing", {0, 0}), nullptr);
    // The registry is shared and outlives the test, while the builder refers to the local counter,
    // so it must be removed before the test returns.
    ui::InterfaceRegistry::shared().unregisterInterface("BadgeCell");
}
