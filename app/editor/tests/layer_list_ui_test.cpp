/*
 * Drives the layer list through real touches and checks its size, its reports and its thumbnails.
 * The fixture puts an EditSortView in a window with its bottom edge at 700; a test fills it,
 * expands it by a tap, then taps or drags rows. What the list reports lands in a
 * RecordingSortDelegate, while the row order is read back from the data source. Rows run from the
 * top layer down, whereas reported moves use canvas positions, which run from the bottom up.
 */
#include "support/LayerFixtures.h"

#include <editor/EditSortCell.h>
#include <editor/EditSortView.h>
#include <editor/EditorScale.h>
#include <editor/Interfaces.h>
#include <editor/StickerRenderModel.h>

#include <testkit/ScreenTest.h>

#include <ui/Button.h>
#include <ui/ContentMode.h>
#include <ui/ImageView.h>
#include <ui/InterfaceRegistry.h>
#include <ui/TableView.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace editor {
namespace {

// Records what the list reports; withholds consent to expanding while `consent` is false.
class RecordingSortDelegate : public EditSortViewDelegate {
public:
    void sortViewDidSelect(int row) override { selected.push_back(row); }
    void sortViewDidMove(int from, int to) override { moves.emplace_back(from, to); }
    bool sortViewShouldExpand() override {
        // Counted before the answer, so a refused request shows up too.
        ++asked;
        return consent;
    }

    std::vector<int> selected;
    std::vector<std::pair<int, int>> moves;
    int asked{0};
    bool consent{true};
};

class LayerListTest : public testkit::ScreenTest {
protected:
    static constexpr double kBottom = 700;

    // The scale and the interfaces are set before the list is made, since its views and cells are
    // built from them.
    LayerListTest() {
        setEditorScale(3);
        registerInterfaces();
        auto root = ui::make<ui::View>(gfx::Rect{0, 0, 390, 844});
        list = ui::make<EditSortView>();
        list->delegate = delegate;
        root->addSubview(list);
        window().setRootView(root);
    }
    // Undoes the global changes: the cell's registration and the editor scale would otherwise
    // reach tests that run later.
    ~LayerListTest() override {
        ui::InterfaceRegistry::shared().unregisterInterface("EditSortCell");
        setEditorScale(std::nullopt);
    }

    // `count` layers, top first, told apart by their ids "0", "1", ...
    void fill(int count) {
        list->dataSource.clear();
        for (int i = 0; i < count; ++i) {
            auto model = std::make_shared<StickerRenderModel>(
                StickerImageModel{std::to_string(i), fixtures::solid(60, 30), std::nullopt});
            model->id = std::to_string(i);
            list->dataSource.push_back(model);
        }
        // The order matters: the table reads the new layers, sizeToFit sets the bounds, and those
        // bounds then place the frame so that its bottom edge is at 700. A collapsed list of
        // height 32 starts at 668.
        list->tableView->reloadData();
        list->sizeToFit();
        list->setFrame(
            {20, kBottom - list->bounds().height(), list->bounds().width(), list->bounds().height()});
        runTurns(2);
    }
    void expand() {
        // The delegate may refuse, so a tap here does not guarantee an expanded list.
        tap(*list->expandButton);
        runTurns(2);
    }
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& model : list->dataSource)
            out.push_back(model->id);
        return out;
    }
    // The centre of row `row` in the window, `x` points from the list's left edge.
    gfx::Point row(int index, double x = 75) const {
        // The row's rectangle is in table coordinates and moves with scrolling. Converting to
        // nullptr gives window coordinates, which the touches need. The default x of 75 lies in
        // the right part, where drags start.
        const auto rect = list->tableView->rectForRow(ui::IndexPath::forRow(index, 0));
        return list->tableView->convert(gfx::Point{x, rect.center().y}, nullptr);
    }

    std::shared_ptr<RecordingSortDelegate> delegate = std::make_shared<RecordingSortDelegate>();
    std::shared_ptr<EditSortView> list;
};

TEST_F(LayerListTest, ExpandedHeightFollowsTheRowsUpTo320AndTheBottomEdgeStays) {
    struct Case {
        int layers;
        double height;
        bool scrolls;
    };
    // The heights grow by 54 for each row on top of 48: 2 rows give 156 and 5 give 318. Six would
    // need 372, so the height stops at 320 and the table scrolls.
    for (const auto& c : {Case{2, 156, false}, Case{5, 318, false}, Case{6, 320, true}, Case{9, 320, true}}) {
        SCOPED_TRACE(c.layers);
        fill(c.layers);
        EXPECT_EQ(list->frame(), (gfx::Rect{20, kBottom - 32, 90, 32}));
        EXPECT_TRUE(list->tableView->isHidden());
        expand();
        ASSERT_TRUE(list->isExpand);
        // The list grows upwards: with 2 layers its top goes from 668 to 544 while the bottom
        // stays at 700.
        EXPECT_EQ(list->frame(), (gfx::Rect{20, kBottom - c.height, 90, c.height}));
        EXPECT_FALSE(list->tableView->isHidden());
        EXPECT_TRUE(list->expandButton->isHidden());
        EXPECT_FALSE(list->closeButton->isHidden());
        EXPECT_EQ(list->closeButton->frame(), (gfx::Rect{0, c.height - 32, 90, 32}));
        const auto table = list->tableView;
        // The insets are taken off because rows under them are not counted as visible. The half
        // point of slack keeps rounding from looking like scrolling.
        const double visible =
            table->bounds().height() - table->contentInset().top - table->contentInset().bottom;
        EXPECT_EQ(table->contentSize().height > visible + 0.5, c.scrolls);
        // The close bar folds it back onto the same bottom edge.
        tap(*list->closeButton);
        runTurns(2);
        EXPECT_FALSE(list->isExpand);
        EXPECT_EQ(list->frame(), (gfx::Rect{20, kBottom - 32, 90, 32}));
        EXPECT_TRUE(list->tableView->isHidden());
    }
}

TEST_F(LayerListTest, WithoutConsentThePillStaysCollapsed) {
    fill(3);
    delegate->consent = false;
    expand();
    // The delegate was asked once, and its refusal leaves the height, the hidden table and the
    // state as they were.
    EXPECT_EQ(delegate->asked, 1);
    EXPECT_FALSE(list->isExpand);
    EXPECT_EQ(list->frame().height(), 32);
    EXPECT_TRUE(list->tableView->isHidden());
}

TEST_F(LayerListTest, DragsReportCanvasPositionsAndTapsReportRows) {
    fill(4);
    expand();

    // Row 0 is the top layer: a tap reports the row, not the canvas position.
    tap(row(0));
    runTurns(2);
    EXPECT_EQ(delegate->selected, std::vector<int>{0});

    // Row 0 to row 2 of 4: canvas 3 to canvas 1; the rows show the new order.
    drag(row(0), row(2), 9);
    runTurns(2);
    ASSERT_EQ(delegate->moves.size(), 1u);
    // With 4 layers, row r is canvas position 3 - r, so row 0 becomes 3 and row 2 becomes 1.
    EXPECT_EQ(delegate->moves.back(), std::make_pair(3, 1));
    EXPECT_EQ(ids(), (std::vector<std::string>{"1", "2", "0", "3"}));

    // A press that starts a drag and lifts without moving on finds no target of an earlier drag.
    drag(row(3), row(3, 75) + gfx::Point{0, 12}, 1);
    runTurns(2);
    EXPECT_EQ(delegate->moves.size(), 1u);
    EXPECT_EQ(ids(), (std::vector<std::string>{"1", "2", "0", "3"}));

    // Down two rows and back: the entry lands on its own place and the move is still reported.
    host().sendTouches({{1, ui::Touch::Phase::Began, row(1)}});
    for (const auto& to : {row(1) + gfx::Point{0, 12}, row(2), row(3), row(2), row(1)})
        host().sendTouches({{1, ui::Touch::Phase::Moved, to}});
    host().sendTouches({{1, ui::Touch::Phase::Ended, row(1)}});
    runTurns(2);
    ASSERT_EQ(delegate->moves.size(), 2u);
    EXPECT_EQ(delegate->moves.back(), std::make_pair(2, 2));
    EXPECT_EQ(ids(), (std::vector<std::string>{"1", "2", "0", "3"}));
}

TEST_F(LayerListTest, ATouchOnTheLeftPartScrollsAndNeverDrags) {
    fill(9);
    expand();
    const double before = list->tableView->contentOffset().y;
    // At 30 points from the left edge the upward stroke scrolls the content instead, so the offset
    // grows.
    drag(row(4, 30), row(0, 30), 10);
    runTurns(2);
    // Scrolling can run on after the finger lifts. Waiting for rest keeps the offset and the row
    // positions below from changing while they are read.
    settle();
    EXPECT_TRUE(delegate->moves.empty());
    EXPECT_EQ(ids().front(), "0");
    EXPECT_GT(list->tableView->contentOffset().y, before + 20);

    // The same stroke on the right part moves a row and leaves the list where it is.
    const double scrolled = list->tableView->contentOffset().y;
    // The rows are picked from those now in view, one in from either end, because fixed row
    // numbers could have scrolled out of reach.
    const auto visible = list->tableView->indexPathsForVisibleRows();
    ASSERT_FALSE(visible.empty());
    drag(row(visible.back().row() - 1), row(visible.front().row() + 1), 10);
    runTurns(2);
    EXPECT_EQ(delegate->moves.size(), 1u);
    EXPECT_NEAR(list->tableView->contentOffset().y, scrolled, 1);
}

TEST_F(LayerListTest, AHairThinLayerIsShownAtItsOwnSizeInsteadOfFitted) {
    struct Case {
        const char* what;
        int width;
        int height;
        ui::ContentMode mode;
    };
    // The thumbnail box is 36 × 36 points; one pixel is 1/3 point.
    for (const auto& c : {Case{"wide picture", 300, 150, ui::ContentMode::ScaleAspectFit},
                          Case{"horizontal hairline", 600, 1, ui::ContentMode::Center},
                          Case{"vertical hairline", 1, 600, ui::ContentMode::Center},
                          Case{"thin but visible", 100, 2, ui::ContentMode::ScaleAspectFit}}) {
        SCOPED_TRACE(c.what);
        auto cell = std::dynamic_pointer_cast<EditSortCell>(
            ui::InterfaceRegistry::shared().loadView("EditSortCell", nullptr));
        ASSERT_TRUE(cell && cell->thumbnailImageView && cell->container);
        EXPECT_EQ(cell->thumbnailImageView->bounds().size, (gfx::Size{36, 36}));
        cell->thumbnailImageView->setImage(fixtures::solid(c.width, c.height));
        // The content mode is read after a forced layout, so that it reflects the picture just
        // set.
        cell->setNeedsLayout();
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->thumbnailImageView->contentMode(), c.mode);
    }
}

} // namespace
} // namespace editor
