/*
 * Drives a table view through layout, scrolling, taps, programmatic changes and drag reordering,
 * and checks what the table reports as well as what it told others. One Rows object is both data
 * source and delegate; its row names are numbers that become cell tags, so visibleTags shows which
 * data each visible cell was filled from. Touches enter through the window, and gestures unfold as
 * the test advances the clock. Layout is forced before new cells or frames are examined.
 */
#include "support/UiTest.h"

#include <ui/TableView.h>
#include <ui/TableViewCell.h>
#include <ui/TableViewDataSource.h>
#include <ui/TableViewDelegate.h>
#include <ui/Window.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using ui::IndexPath;
using Paths = std::vector<IndexPath>;

// Rows named by their data; moving a row moves its name.
class Rows : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    std::vector<std::vector<std::string>> sections;
    Paths asked;
    std::vector<std::string> calls;
    // The one path canMoveRow refuses; the reordering test presses it to see that nothing lifts.
    IndexPath fixed{0, 9};

    int numberOfSections(ui::TableView&) override { return int(sections.size()); }
    int numberOfRowsInSection(ui::TableView&, int section) override {
        return int(sections[size_t(section)].size());
    }
    std::shared_ptr<ui::TableViewCell> cellForRow(ui::TableView& table, const IndexPath& p) override {
        asked.push_back(p);
        auto cell = table.dequeueReusableCell("row", p);
        // Names must be decimal numbers for std::stoi. The tag stays with the cell when its path
        // changes, which is how the tests follow a moved row.
        cell->setTag(std::stoi(sections[size_t(p.section)][size_t(p.item)]));
        return cell;
    }
    bool canMoveRow(ui::TableView&, const IndexPath& p) override { return p != fixed; }
    void moveRow(ui::TableView&, const IndexPath& from, const IndexPath& to) override {
        calls.push_back("move " + std::to_string(from.item) + " " + std::to_string(to.item));
        auto& rows = sections[size_t(from.section)];
        // Copied, because the erase would invalidate a reference. The target index counts after
        // the removal: moving 1 to 4 in 0 1 2 3 4 5 first leaves 0 2 3 4 5, then gives 0 2 3 4 1
        // 5.
        auto name = rows[size_t(from.item)];
        rows.erase(rows.begin() + from.item);
        rows.insert(rows.begin() + to.item, name);
    }
    void didSelectRow(ui::TableView&, const IndexPath& p) override {
        calls.push_back("select " + std::to_string(p.section) + "." + std::to_string(p.item));
    }
};

} // namespace

// A 300 × 400 table of 50-point rows: eight on screen.
class TableViews : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = ui::make<ui::Window>(gfx::Rect{0, 0, 390, 844}, 1.0);
        table = ui::make<ui::TableView>(gfx::Rect{0, 0, 300, 400});
        table->setRowHeight(50);
        table->registerCellClass<ui::TableViewCell>("row");
        rows = std::make_shared<Rows>();
        for (int section : {0, 1}) {
            auto& names = rows->sections.emplace_back();
            // Section 0 gets 0 to 19 and section 1 gets 100 to 119, so a tag identifies section
            // and row at once: 103 is row 3 of section 1.
            for (int i = 0; i < 20; ++i)
                names.push_back(std::to_string(section * 100 + i));
        }
        table->setDataSource(rows);
        table->setDelegate(rows);
        window->addSubview(table);
        // Builds the first screenful, so each test starts with visible cells and with eight paths
        // already in asked.
        window->layoutIfNeeded();
        fingers = std::make_unique<Fingers>(*window);
    }

    std::vector<int> visibleTags() const {
        std::vector<int> tags;
        // Each path reported as visible must have a cell, since the pointer is dereferenced
        // unchecked.
        for (const auto& p : table->indexPathsForVisibleRows())
            tags.push_back(table->cellForRow(p)->tag());
        return tags;
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::TableView> table;
    std::shared_ptr<Rows> rows;
    std::unique_ptr<Fingers> fingers;
};

TEST_F(TableViews, RowsOfOneHeightFillTheWidthSectionAfterSection) {
    // Forty rows of 50 points with nothing between the sections: section 1 starts at 20 * 50 =
    // 1000, so y = 1025 falls in its first row.
    EXPECT_EQ(table->contentSize(), (gfx::Size{300, 40 * 50}));
    EXPECT_EQ(table->rectForRow({0, 3}), (gfx::Rect{0, 150, 300, 50}));
    EXPECT_EQ(table->rectForRow({1, 0}), (gfx::Rect{0, 1000, 300, 50}));
    EXPECT_EQ(table->indexPathForRow({10, 1025}), (IndexPath{1, 0}));
    EXPECT_EQ(table->numberOfRows(1), 20);
    // Only the rows on screen were asked for.
    EXPECT_EQ(rows->asked.size(), 8u);
    EXPECT_EQ(visibleTags(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));

    // Into the second section: the same cells serve.
    std::vector<ui::TableViewCell*> before;
    for (const auto& p : table->indexPathsForVisibleRows())
        before.push_back(table->cellForRow(p));
    // Row 2 of section 1 starts at 1000 + 2 * 50 = 1100, and 400 points from there show its rows 2
    // to 9.
    table->scrollToRow({1, 2}, ui::TableView::RowPosition::Top, false);
    window->layoutIfNeeded();
    EXPECT_EQ(table->contentOffset().y, 1100);
    EXPECT_EQ(visibleTags(), (std::vector<int>{102, 103, 104, 105, 106, 107, 108, 109}));
    for (const auto& p : table->indexPathsForVisibleRows())
        EXPECT_NE(std::find(before.begin(), before.end(), table->cellForRow(p)), before.end());
    EXPECT_EQ(table->cellForRow({0, 0}), nullptr);

    // A taller row height lays the rows out again.
    table->setRowHeight(100);
    window->layoutIfNeeded();
    EXPECT_EQ(table->rectForRow({1, 0}), (gfx::Rect{0, 2000, 300, 100}));
}

TEST_F(TableViews, TapSelectsARow) {
    // The table sits at the window's origin, so y = 120 is in row 2, which spans 100 to 150.
    fingers->down(1, {100, 120});
    advance(0.05);
    fingers->up(1, {100, 120});
    EXPECT_EQ(rows->calls, (std::vector<std::string>{"select 0.2"}));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath{0, 2}));
    EXPECT_TRUE(table->cellForRow({0, 2})->isSelected());

    table->selectRow(IndexPath{1, 10}, false, ui::TableView::RowPosition::Middle);
    EXPECT_EQ(table->indexPathsForSelectedRows(), (Paths{{1, 10}}));
    // Row 10 of section 1 spans 1500 to 1550; its middle, 1525, lands halfway down the 400-point
    // table.
    EXPECT_EQ(table->contentOffset().y, 1525 - 200);
    EXPECT_EQ(rows->calls.size(), 1u); // not told of programmatic selection
}

TEST_F(TableViews, MoveRowShiftsTheRowsBetweenOnScreen) {
    auto* first = table->cellForRow({0, 0});
    table->moveRow({0, 0}, {0, 2});
    window->layoutIfNeeded();
    EXPECT_EQ(table->cellForRow({0, 2}), first);
    EXPECT_EQ(first->frame(), table->rectForRow({0, 2}));
    // The data still has its old order, so refilled cells would read 0, 1, 2. Seeing 1, 2, 0 shows
    // that the existing cells were moved.
    EXPECT_EQ(visibleTags(), (std::vector<int>{1, 2, 0, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(rows->calls.empty()); // the data source was not told
}

TEST_F(TableViews, PressAndDragReordersAndTellsTheDataSource) {
    // Press row 1, wait for the lift, drag down to row 4, drop.
    fingers->down(1, {150, 75});
    // Holding still is what lifts the row; y = 75 is the middle of row 1.
    advance(0.4);
    ASSERT_EQ(table->reorderingRow(), (IndexPath{0, 1}));
    auto* lifted = table->cellForRow({0, 1});
    // Fifteen moves of 10 points end at y = 225, the middle of row 4.
    for (int y = 85; y <= 225; y += 10) {
        advance(0.02);
        fingers->move(1, {150, double(y)});
    }
    EXPECT_EQ(table->reorderingRow(), (IndexPath{0, 4}));
    EXPECT_EQ(table->cellForRow({0, 4}), lifted);
    EXPECT_EQ(table->contentOffset().y, 0); // the press kept the table still
    fingers->up(1, {150, 225});
    // One entry for the whole drag: the rows passed on the way are not reported, only the start
    // and the drop.
    EXPECT_EQ(rows->calls, (std::vector<std::string>{"move 1 4"}));
    EXPECT_FALSE(table->reorderingRow());
    window->layoutIfNeeded();
    EXPECT_EQ(visibleTags(), (std::vector<int>{0, 2, 3, 4, 1, 5, 6, 7}));

    // A row the data source keeps in place does not lift.
    rows->calls.clear();
    advance(1);
    // Brings the fixed row 9 to the top, where the press at y = 25 hits its middle.
    table->scrollToRow({0, 9}, ui::TableView::RowPosition::Top, false);
    window->layoutIfNeeded();
    fingers->down(1, {150, 25});
    advance(0.4);
    EXPECT_FALSE(table->reorderingRow());
    fingers->move(1, {150, 30});
    fingers->up(1, {150, 30});
    EXPECT_TRUE(rows->calls.empty());
}
