/*
 * Checks where the flow and compositional layouts place cells, headers, footers and backgrounds,
 * and how sections that scroll by themselves work with the list around them. A test configures a
 * layout and passes it to show(), which builds a collection view in a window and lays it out at
 * once. Geometry is then read from the layout, and what is displayed is read from the view.
 * Scrolling tests send simulated drags through drag() and compare the offsets and cells that
 * result. The frames expected are worked out by hand from the insets, spacings and item counts.
 */
#include "support/CollectionFixtures.h"
#include "support/UiTest.h"

#include <ui/CollectionViewCompositionalLayout.h>
#include <ui/CollectionViewFlowLayout.h>
#include <ui/Window.h>

#include <algorithm>

namespace {

using Attributes = ui::CollectionViewLayoutAttributes;
using ui::IndexPath;

// Pairs a cell with the frame it should have, for tests that check chosen cells instead of the
// full content.
struct Expected {
    IndexPath path;
    gfx::Rect frame;
};

// Every element of the whole content, by kind and index path.
std::map<std::string, gfx::Rect> everything(const ui::CollectionViewLayout& layout, gfx::Size content) {
    // The keys read like "cell 0.3", the kind followed by section and item. The rectangle asked
    // for reaches one point beyond the content on each side, so elements that touch an edge are
    // well inside it.
    std::map<std::string, gfx::Rect> out;
    for (const auto& a :
         layout.layoutAttributesForElements(gfx::Rect{{-1, -1}, {content.width + 2, content.height + 2}}))
        out[(a.isCell() ? std::string("cell") : a.elementKind) + " " + Watcher::name(a.indexPath)] = a.frame;
    return out;
}

// Adds nothing to its base. Having a type of its own lets the tests find these views with
// dynamic_cast.
class Background : public ui::CollectionReusableView {};

// Puts a background view behind each section of a flow layout.
class SectionBackgrounds : public ui::CollectionViewFlowLayout {
public:
    // The kind registered here has to be the same string as in the attributes made below, since
    // that string is what links an attribute to its view class.
    void initialize() override {
        ui::CollectionViewFlowLayout::initialize();
        registerDecorationClass<Background>("background");
    }
    // Takes what the flow layout finds and appends one decoration for each section in reach.
    // Cells, headers and footers are left as they are.
    std::vector<Attributes> layoutAttributesForElements(const gfx::Rect& rect) const override {
        auto found = ui::CollectionViewFlowLayout::layoutAttributesForElements(rect);
        // A layout without a collection view has no sections to count, so the loop ends at once in
        // that case.
        for (int section = 0; collectionView() && section < collectionView()->numberOfSections(); ++section) {
            gfx::Rect frame = sectionFrame(section);
            // Only sections that meet the rectangle get a background. This is what lets the view
            // drop the backgrounds of sections that have been scrolled away.
            if (frame.intersects(rect))
                found.push_back(Attributes::decoration("background", {section, 0}, frame));
        }
        return found;
    }
};

} // namespace

class CollectionLayouts : public UiTest {
protected:
    // The order matters: the fingers are made from the window, so the window has to exist first.
    void SetUp() override {
        UiTest::SetUp();
        window = ui::make<ui::Window>(gfx::Rect{0, 0, 390, 844}, 1.0);
        fingers = std::make_unique<Fingers>(*window);
        watcher = std::make_shared<Watcher>();
    }

    // Puts a list with the given layout on screen, with one entry in `counts` for each section.
    // Whatever the layout reads from the watcher, such as item sizes, has to be set before this
    // call, because the layout runs here.
    std::shared_ptr<ui::CollectionView> show(std::shared_ptr<ui::CollectionViewLayout> layout,
                                             gfx::Rect frame, std::vector<int> counts) {
        auto view = ui::make<ui::CollectionView>(frame, std::move(layout));
        view->registerCellClass<NumberCell>("number");
        // Section headers come in two forms: the flow layout's built-in kind and the plain
        // "header" that the compositional tests use. All the kinds registered here share the reuse
        // identifier "title".
        view->registerSupplementaryClass<ui::CollectionReusableView>(
            std::string(ui::CollectionView::elementKindSectionHeader), "title");
        view->registerSupplementaryClass<ui::CollectionReusableView>("header", "title");
        view->registerSupplementaryClass<ui::CollectionReusableView>("footer", "title");
        // Replaces the items of an earlier call, so a test that calls show() several times always
        // finds the newest data source here.
        items = std::make_shared<Items>(std::move(counts));
        view->setDataSource(items);
        view->setDelegate(watcher);
        window->addSubview(view);
        // Forces the layout now, so content size, cells and headers can be read as soon as this
        // returns.
        window->layoutIfNeeded();
        return view;
    }

    // Moves one finger in ten equal steps of 0.02 seconds. A drag of 200 points therefore advances
    // 20 points at a time.
    void drag(gfx::Point from, gfx::Point to) {
        fingers->down(1, from);
        for (int i = 1; i <= 10; ++i) {
            advance(0.02);
            fingers->move(1, from + (to - from) * (i / 10.0));
        }
        // The finger rests before it lifts, so the lift does not come at the speed of the drag.
        // The layout afterwards brings the cells in line with the new offset.
        advance(0.3);
        fingers->up(1, to);
        window->layoutIfNeeded();
    }

    std::shared_ptr<ui::Window> window;
    // Declared after the window, so it is destroyed before the window it was made from.
    std::unique_ptr<Fingers> fingers;
    // The delegate of each list shown. Tests give it sizes for single items and read back the
    // calls it has recorded.
    std::shared_ptr<Watcher> watcher;
    // The data source of the list shown last. It records the index paths it was asked for, which
    // shows which cells were really needed.
    std::shared_ptr<Items> items;
};

TEST_F(CollectionLayouts, VerticalFlowWrapsLinesWithInsetsSpacingHeadersAndFooters) {
    auto layout = ui::make<ui::CollectionViewFlowLayout>();
    layout->setItemSize({80, 40});
    layout->setMinimumLineSpacing(10);
    layout->setMinimumInteritemSpacing(5);
    // The order is top, left, bottom, right. Lines therefore start at x = 10 and have 300 - 10 -
    // 10 = 280 points of room.
    layout->setSectionInset({20, 10, 30, 10});
    // In a vertical list only the height counts. The width given is 0, yet the header spans the
    // full 300 points.
    layout->setHeaderReferenceSize({0, 25});
    layout->setFooterReferenceSize({0, 15});
    // Gives one item a size of its own, larger than the layout's 80 × 40, so that one line holds
    // items of different heights.
    watcher->sizes[{1, 1}] = {150, 60};
    auto view = show(layout, {0, 0, 300, 400}, {5, 2});

    // Section 0 takes 25 + 20 + 40 + 10 + 40 + 30 + 15 = 180 points. Section 1 takes 25 + 20 + 60
    // + 30 + 15 = 150, as its single line is as high as its tallest item.
    EXPECT_EQ(view->contentSize(), (gfx::Size{300, 330}));
    auto all = everything(*layout, view->contentSize());
    const std::map<std::string, gfx::Rect> expected{
        {std::string(ui::CollectionView::elementKindSectionHeader) + " 0.0", {0, 0, 300, 25}},
        {"cell 0.0", {10, 45, 80, 40}},
        {"cell 0.1", {95, 45, 80, 40}},
        {"cell 0.2", {180, 45, 80, 40}},
        {"cell 0.3", {10, 95, 80, 40}}, // the fourth does not fit in 280 points
        {"cell 0.4", {95, 95, 80, 40}},
        {std::string(ui::CollectionView::elementKindSectionFooter) + " 0.0", {0, 165, 300, 15}},
        {std::string(ui::CollectionView::elementKindSectionHeader) + " 1.0", {0, 180, 300, 25}},
        {"cell 1.0", {10, 235, 80, 40}}, // centred on the taller line
        {"cell 1.1", {95, 225, 150, 60}},
        {std::string(ui::CollectionView::elementKindSectionFooter) + " 1.0", {0, 315, 300, 15}},
    };
    // Comparing whole maps also fails on an element too many, which a check of chosen frames would
    // miss.
    EXPECT_EQ(all, expected);
    // A section's frame runs from the top of its header to the bottom of its footer, insets
    // included.
    EXPECT_EQ(layout->sectionFrame(1), (gfx::Rect{0, 180, 300, 150}));
    // Only headers the data source can give are shown (it has "title" for headers).
    ASSERT_NE(view->supplementaryView(ui::CollectionView::elementKindSectionHeader, {0, 0}), nullptr);
    EXPECT_EQ(view->supplementaryView(ui::CollectionView::elementKindSectionHeader, {0, 0})->frame(),
              (gfx::Rect{0, 0, 300, 25}));
}

TEST_F(CollectionLayouts, HorizontalFlowFillsColumns) {
    auto layout = ui::make<ui::CollectionViewFlowLayout>();
    layout->setScrollDirection(ui::CollectionViewFlowLayout::ScrollDirection::Horizontal);
    layout->setItemSize({60, 40});
    layout->setMinimumLineSpacing(10);
    // When scrolling sideways the lines are columns, so this spacing is vertical and the line
    // spacing horizontal. Two items fill the height exactly: 40 + 20 + 40 = 100.
    layout->setMinimumInteritemSpacing(20);
    layout->setSectionInset({0, 5, 0, 5});
    auto view = show(layout, {0, 0, 300, 100}, {5});

    // Three columns start at 5, 75 and 145. The last ends at 205, and the right inset of 5 makes
    // 210.
    EXPECT_EQ(view->contentSize(), (gfx::Size{210, 100}));
    const Expected expected[] = {
        {{0, 0}, {5, 0, 60, 40}},   {{0, 1}, {5, 60, 60, 40}},  {{0, 2}, {75, 0, 60, 40}},
        {{0, 3}, {75, 60, 60, 40}}, {{0, 4}, {145, 0, 60, 40}},
    };
    for (const auto& e : expected)
        EXPECT_EQ(layout->layoutAttributesForItem(e.path)->frame, e.frame) << Watcher::name(e.path);
}

TEST_F(CollectionLayouts, BoundaryItemInsetsAndGroupEdgeSpacing) {
    // A list whose header keeps a leading inset of 4 and whose rows keep 4 above each.
    using D = ui::LayoutDimension;
    ui::LayoutSection section;
    section.group = ui::LayoutGroup::vertical({D::fractionalWidth(1), D::absolute(60)},
                                              {{{D::fractionalWidth(1), D::fractionalHeight(1)}, {}}});
    // Room above each group, the first included. Unlike spacing between groups it also separates
    // the first row from the header.
    section.group.edgeSpacing = {4, 0, 0, 0};
    ui::LayoutBoundaryItem header{{D::fractionalWidth(1), D::absolute(40)}, "header", {}, {}};
    header.contentInsets = {0, 4, 0, 0};
    section.boundarySupplementaryItems = {header};
    auto layout = ui::make<ui::CollectionViewCompositionalLayout>(section);
    auto view = show(layout, {0, 0, 300, 400}, {3});

    // The header's own left inset shifts it by 4 and narrows it to 296. The rows below keep the
    // full width of 300.
    EXPECT_EQ(layout->layoutAttributesForSupplementaryView("header", {0, 0})->frame,
              (gfx::Rect{4, 0, 296, 40}));
    // The first row starts at 40 + 4 = 44. Each further one lies 64 lower, its height of 60 plus
    // the 4 above it.
    const Expected expected[] = {
        {{0, 0}, {0, 44, 300, 60}},
        {{0, 1}, {0, 108, 300, 60}},
        {{0, 2}, {0, 172, 300, 60}},
    };
    for (const auto& e : expected)
        EXPECT_EQ(layout->layoutAttributesForItem(e.path)->frame, e.frame) << Watcher::name(e.path);
    EXPECT_EQ(view->contentSize(), (gfx::Size{300, 40 + 3 * 64}));
}

TEST_F(CollectionLayouts, HeadersAndFootersKeepToTheSectionInsetsAcrossTheList) {
    // Across the list a header or footer starts where the section's groups start and takes its
    // fractions of the room inside the insets; along the list it takes its own room outside them.
    using D = ui::LayoutDimension;
    using Direction = ui::CollectionViewCompositionalLayout::ScrollDirection;
    // Left and right differ, so a layout that mixed up the two sides would give other numbers.
    const gfx::EdgeInsets insets{10, 20, 10, 30};
    // One arrangement of a section with a header and a footer. `sideways` makes the section scroll
    // across the list by itself.
    struct Case {
        const char* name;
        Direction direction;
        bool sideways;
        ui::LayoutSize header;
        gfx::EdgeInsets headerInsets;
        ui::LayoutSize footer;
        gfx::Rect expectedHeader;
        gfx::Rect expectedFooter;
    };
    // In the first case the header starts at 20 + 4 = 24 and is 250 - 4 = 246 wide. The footer
    // takes half of 250, which is 125, and carries no inset of its own, so it starts at 20.
    const Case cases[] = {
        // 300 - 20 - 30 = 250 across; three rows of 50 between the vertical insets.
        {"down the list",
         Direction::Vertical,
         false,
         {D::fractionalWidth(1), D::absolute(40)},
         {0, 4, 0, 0},
         {D::fractionalWidth(0.5), D::absolute(20)},
         {24, 0, 246, 40},
         {20, 40 + 10 + 150 + 10, 125, 20}},
        // The band is one group high: 10 + 50 + 10.
        {"over a row scrolling on its own",
         Direction::Vertical,
         true,
         {D::fractionalWidth(1), D::absolute(40)},
         {0, 4, 0, 0},
         {D::fractionalWidth(0.5), D::absolute(20)},
         {24, 0, 246, 40},
         {20, 40 + 70, 125, 20}},
        // 400 - 10 - 10 = 380 across; three columns of 50 between the horizontal insets.
        {"along a sideways list",
         Direction::Horizontal,
         false,
         {D::absolute(40), D::fractionalHeight(1)},
         {4, 0, 0, 0},
         {D::absolute(20), D::fractionalHeight(0.5)},
         {0, 14, 40, 376},
         {40 + 20 + 150 + 30, 10, 20, 190}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool down = c.direction == Direction::Vertical;
        const ui::LayoutItem item{{D::fractionalWidth(1), D::fractionalHeight(1)}, {}};
        ui::LayoutSection section;
        // The group measures 50 along the list and fills it across, so the three items make three
        // rows or three columns.
        section.group = down ? ui::LayoutGroup::vertical({D::fractionalWidth(1), D::absolute(50)}, {item})
                             : ui::LayoutGroup::horizontal({D::absolute(50), D::fractionalHeight(1)}, {item});
        if (c.sideways)
            section.orthogonalScrollingBehavior =
                ui::CollectionViewLayout::OrthogonalScrollingBehavior::Continuous;
        section.contentInsets = insets;
        ui::LayoutBoundaryItem header{c.header, "header", ui::LayoutBoundaryItem::Alignment::Start,
                                      c.headerInsets};
        ui::LayoutBoundaryItem footer{c.footer, "footer", ui::LayoutBoundaryItem::Alignment::End, {}};
        section.boundarySupplementaryItems = {header, footer};
        ui::CollectionViewCompositionalLayout::Configuration configuration;
        configuration.scrollDirection = c.direction;
        auto layout = ui::make<ui::CollectionViewCompositionalLayout>(section, configuration);
        auto view = show(layout, {0, 0, 300, 400}, {3});

        EXPECT_EQ(layout->layoutAttributesForSupplementaryView("header", {0, 0})->frame, c.expectedHeader);
        EXPECT_EQ(layout->layoutAttributesForSupplementaryView("footer", {0, 0})->frame, c.expectedFooter);
        // The first item sits at the same inset across the list as the header's own frame.
        const gfx::Rect first = layout->layoutAttributesForItem({0, 0})->frame;
        EXPECT_EQ(down ? first.minX() : first.minY(), down ? insets.left : insets.top);
        // Takes this case's list out of the window, so the next case starts without it.
        view->removeFromSuperview();
    }
}

TEST_F(CollectionLayouts, PagesSidewaysWhileEachSectionScrollsDownOnItsOwn) {
    // Sections side by side, a page each, whose rows scroll vertically inside their page.
    using D = ui::LayoutDimension;
    // One call of the handler below: which section reported, the items it named, the offset, and
    // the size of the container.
    struct Report {
        int section;
        std::vector<IndexPath> items;
        gfx::Point offset;
        gfx::Size container;
    };
    // Declared before the layout, since the provider and the handlers hold a reference to it and
    // can run whenever the layout does.
    std::vector<Report> reports;
    auto provider = [&reports](int index, const ui::LayoutEnvironment&) {
        ui::LayoutSection section;
        section.group = ui::LayoutGroup::vertical({D::fractionalWidth(1), D::absolute(100)},
                                                  {{{D::fractionalWidth(1), D::fractionalHeight(1)}, {}}});
        section.orthogonalScrollingBehavior =
            ui::CollectionViewLayout::OrthogonalScrollingBehavior::Continuous;
        // The section index is captured by value, because the handler runs long after the
        // provider's parameter is gone.
        section.visibleItemsInvalidationHandler =
            [&reports, index](const std::vector<Attributes>& visible, gfx::Point offset,
                              const ui::LayoutEnvironment& environment) {
                std::vector<IndexPath> paths;
                for (const auto& a : visible)
                    paths.push_back(a.indexPath);
                reports.push_back({index, paths, offset, environment.containerSize});
            };
        return section;
    };
    ui::CollectionViewCompositionalLayout::Configuration configuration;
    configuration.scrollDirection = ui::CollectionViewCompositionalLayout::ScrollDirection::Horizontal;
    auto layout = ui::make<ui::CollectionViewCompositionalLayout>(provider, configuration);
    auto view = show(layout, {0, 0, 300, 400}, {20, 20, 20});
    view->setPagingEnabled(true);
    // Three sections of one page each make 3 × 300 = 900 points. The rows add nothing to the
    // list's own height. Their 20 × 100 = 2000 points belong to the section's band, checked below.
    EXPECT_EQ(view->contentSize(), (gfx::Size{900, 400}));
    auto band = layout->orthogonalSection(1);
    ASSERT_TRUE(band);
    EXPECT_EQ(band->frame, (gfx::Rect{300, 0, 300, 400}));
    EXPECT_EQ(band->contentSize, (gfx::Size{300, 2000}));

    // A sideways drag past half a page lands on the next page.
    drag({250, 200}, {50, 200});
    advance(1);
    window->layoutIfNeeded();
    EXPECT_EQ(view->contentOffset(), (gfx::Point{300, 0}));
    auto* column = view->scrollViewForSection(1);
    ASSERT_NE(column, nullptr);
    EXPECT_EQ(column->contentOffset(), (gfx::Point{0, 0}));

    // An upward drag scrolls only that section, and the handler sees each step.
    reports.clear();
    drag({150, 350}, {150, 150});
    advance(1);
    window->layoutIfNeeded();
    EXPECT_EQ(view->contentOffset(), (gfx::Point{300, 0}));
    // Read back rather than assumed, since the exact distance depends on how the drag was taken
    // up. The rows expected below are derived from it.
    double y = column->contentOffset().y;
    EXPECT_GT(y, 150);
    EXPECT_EQ(column->contentOffset().x, 0);
    ASSERT_FALSE(reports.empty());
    EXPECT_GT(reports.size(), 1u) << "reported on every scroll step";
    const Report& last = reports.back();
    EXPECT_EQ(last.section, 1);
    EXPECT_EQ(last.offset, column->contentOffset());
    EXPECT_EQ(last.container, (gfx::Size{300, 400}));
    std::vector<IndexPath> expected;
    // From the row that holds the top edge to the last one that starts above the bottom edge. At
    // an offset of 190 that is rows 1 to 5: row 1 ends at 200, and row 5 starts at 500, above 590.
    for (int item = int(y / 100); item * 100 < y + 400 && item < 20; ++item)
        expected.push_back({1, item});
    EXPECT_EQ(last.items, expected);
    // The cells shown are those of that section's scrolled rows.
    std::vector<IndexPath> shown;
    for (const auto& p : view->indexPathsForVisibleItems()) {
        if (p.section == 1)
            shown.push_back(p);
    }
    // Sorted by item so that the comparison does not depend on the order in which the view lists
    // its cells.
    std::sort(shown.begin(), shown.end(),
              [](const IndexPath& a, const IndexPath& b) { return a.item < b.item; });
    EXPECT_EQ(shown, expected);
    // The neighbouring sections must not have reported anything during a drag that belonged to
    // this one.
    for (const auto& report : reports)
        EXPECT_EQ(report.section, 1);
}

TEST_F(CollectionLayouts, DecorationViewsLieBehindTheirSections) {
    auto layout = ui::make<SectionBackgrounds>();
    layout->setItemSize({100, 100});
    // Without spacing exactly three items of 100 fit across 300 points, so the sections have one,
    // one and ten lines.
    layout->setMinimumInteritemSpacing(0);
    layout->setMinimumLineSpacing(0);
    layout->setSectionInset({10, 0, 10, 0});
    auto view = show(layout, {0, 0, 300, 400}, {3, 3, 30});

    std::vector<ui::View*> backgrounds;
    for (const auto& subview : view->subviews()) {
        if (dynamic_cast<Background*>(subview.get()))
            backgrounds.push_back(subview.get());
    }
    // Sections 0 and 1 are 120 points tall; section 2 starts in view.
    ASSERT_EQ(backgrounds.size(), 3u);
    std::vector<gfx::Rect> frames;
    for (auto* b : backgrounds)
        frames.push_back(b->frame());
    // The order of the subviews says nothing about the sections, so the frames are sorted from top
    // to bottom first.
    std::sort(frames.begin(), frames.end(), [](auto& a, auto& b) { return a.minY() < b.minY(); });
    EXPECT_EQ(frames[0], layout->sectionFrame(0));
    EXPECT_EQ(frames[1], layout->sectionFrame(1));
    EXPECT_EQ(frames[2], layout->sectionFrame(2));

    // Below every cell.
    auto indexOf = [&](const ui::View* v) {
        // Gives a view's place among the subviews. Later ones are drawn on top, so a smaller index
        // means further behind.
        const auto& subviews = view->subviews();
        return std::find_if(subviews.begin(), subviews.end(), [&](auto& s) { return s.get() == v; }) -
               subviews.begin();
    };
    for (auto* cell : view->visibleCells()) {
        for (auto* b : backgrounds)
            EXPECT_LT(indexOf(b), indexOf(cell));
    }

    // Scrolled far down, the first sections' backgrounds are gone and reused.
    view->setContentOffset({0, 1000});
    window->layoutIfNeeded();
    int count = 0;
    for (const auto& subview : view->subviews())
        count += dynamic_cast<Background*>(subview.get()) != nullptr;
    EXPECT_EQ(count, 1);
}

class SidewaysSections : public CollectionLayouts {
protected:
    // Section 0: a header, then two items a row; section 1: a row of 120-point
    // tiles scrolling sideways, with a background; section 2: full-width rows.
    static ui::LayoutSection section(int index, const ui::LayoutEnvironment&) {
        using D = ui::LayoutDimension;
        ui::LayoutSection s;
        if (index == 0) {
            // The insets of 20 leave 260 points across, so each item is 130 wide. Four items make
            // two rows: 10 + 100 + 5 + 100 + 10 = 225 points.
            s.group = ui::LayoutGroup::horizontal({D::fractionalWidth(1), D::absolute(100)},
                                                  {{{D::fractionalWidth(0.5), D::fractionalHeight(1)}, {}}});
            s.contentInsets = {10, 20, 10, 20};
            s.interGroupSpacing = 5;
            s.boundarySupplementaryItems = {{{D::fractionalWidth(1), D::absolute(30)}, "header", {}, {}}};
        } else if (index == 1) {
            // Each group is a single tile. With 12 points before the first and 8 between them,
            // tile n starts at 12 + 128 × n.
            s.group = ui::LayoutGroup::horizontal({D::absolute(120), D::absolute(100)},
                                                  {{{D::fractionalWidth(1), D::fractionalHeight(1)}, {}}});
            s.contentInsets = {0, 12, 0, 12};
            s.interGroupSpacing = 8;
            s.orthogonalScrollingBehavior = ui::CollectionViewLayout::OrthogonalScrollingBehavior::Continuous;
            // The section only names the kind. The layout has to know the view class for it, which
            // SetUp() registers.
            s.decorationItems = {{"background", {}}};
        } else {
            s.group = ui::LayoutGroup::vertical({D::fractionalWidth(1), D::absolute(50)},
                                                {{{D::fractionalWidth(1), D::fractionalHeight(1)}, {}}});
        }
        return s;
    }

    void SetUp() override {
        // Comes first because show() needs the window and the watcher that the base creates.
        CollectionLayouts::SetUp();
        layout = ui::make<ui::CollectionViewCompositionalLayout>(section);
        // Done before show(), which lays the list out and so already needs a view for the
        // background.
        layout->registerDecorationClass<Background>("background");
        view = show(layout, {0, 0, 300, 400}, {4, 20, 10});
    }

    std::shared_ptr<ui::CollectionViewCompositionalLayout> layout;
    std::shared_ptr<ui::CollectionView> view;
};

TEST_F(SidewaysSections, GeometryOfGroupsBandsAndBackgrounds) {
    // 30 header + 225 section 0 + 100 band + 500 rows.
    EXPECT_EQ(view->contentSize(), (gfx::Size{300, 855}));
    // Section 0 starts its rows at 30 + 10 = 40, and the second row lies 105 lower at 145. Section
    // 2 starts at 30 + 225 + 100 = 355. Items of the band count from the band's own corner, so {1,
    // 3} is at 12 + 3 × 128 = 396 with y = 0.
    const Expected expected[] = {
        {{0, 0}, {20, 40, 130, 100}}, {{0, 1}, {150, 40, 130, 100}}, {{0, 3}, {150, 145, 130, 100}},
        {{1, 0}, {12, 0, 120, 100}},  {{1, 3}, {396, 0, 120, 100}}, // band coordinates
        {{2, 0}, {0, 355, 300, 50}},  {{2, 9}, {0, 805, 300, 50}},
    };
    for (const auto& e : expected)
        EXPECT_EQ(layout->layoutAttributesForItem(e.path)->frame, e.frame) << Watcher::name(e.path);
    auto band = layout->orthogonalSection(1);
    ASSERT_TRUE(band);
    EXPECT_EQ(band->frame, (gfx::Rect{0, 255, 300, 100}));
    // The 20 tiles have 19 gaps between them, so the width is 12 + 2400 + 152 + 12 = 2576.
    EXPECT_EQ(band->contentSize, (gfx::Size{12 + 20 * 120 + 19 * 8 + 12, 100}));
    EXPECT_FALSE(layout->orthogonalSection(0));
    // Unlike the tiles, the background is placed in the list's coordinates. It fills the band and
    // does not scroll with the row.
    EXPECT_EQ(layout->layoutAttributesForDecorationView("background", {1, 0})->frame, band->frame);
    // Across the list the header keeps to the section's insets of 20, like the items below it.
    EXPECT_EQ(layout->layoutAttributesForSupplementaryView("header", {0, 0})->frame,
              (gfx::Rect{20, 0, 260, 30}));
}

TEST_F(SidewaysSections, ASidewaysSectionScrollsOnItsOwn) {
    auto* row = view->scrollViewForSection(1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->frame(), (gfx::Rect{0, 255, 300, 100}));
    std::vector<IndexPath> rowItems;
    for (const auto& p : view->indexPathsForVisibleItems()) {
        if (p.section == 1)
            rowItems.push_back(p);
    }
    // Tile 2 starts at 268 and is partly in view. Tile 3 would start at 396, beyond the 300 points
    // shown.
    EXPECT_EQ(rowItems, (std::vector<IndexPath>{{1, 0}, {1, 1}, {1, 2}}));
    // Kept to check that the sideways drag leaves this very cell in place instead of making it
    // anew.
    auto* first = view->cellForItem({0, 0});

    // Sideways over the row: only the row moves, and brings its next items.
    items->asked.clear();
    // y = 300 lies inside the band, which runs from 255 to 355, so the touch starts on the row.
    drag({280, 300}, {30, 300});
    EXPECT_GT(row->contentOffset().x, 200);
    EXPECT_EQ(view->contentOffset(), (gfx::Point{0, 0}));
    EXPECT_EQ(view->cellForItem({0, 0}), first);
    // Tile 0 ends at 132 and has left on the one side, while tile 3, from 396 to 516, has come in
    // on the other.
    EXPECT_EQ(view->cellForItem({1, 0}), nullptr);
    ASSERT_NE(view->cellForItem({1, 3}), nullptr);
    // Cells of such a section are children of the row's scroll view and not of the list, which is
    // why they move with the row.
    EXPECT_EQ(view->cellForItem({1, 3})->superview(), row);
    for (const auto& p : items->asked)
        EXPECT_EQ(p.section, 1);
    // Where a point of the list falls now: a later tile of the row, placed
    // where it is shown.
    auto under = view->indexPathForItem({10, 300});
    ASSERT_TRUE(under);
    EXPECT_EQ(under->section, 1);
    EXPECT_GT(under->item, 0);
    // The view gives the frame where the tile appears in the list, with the row's offset taken in.
    // The layout's own attributes stay in band coordinates.
    auto attributes = view->layoutAttributesForItem(*under);
    EXPECT_TRUE(attributes->frame.contains({10, 300}));

    // Up and down over the row: the list moves, the row stays.
    double rowX = row->contentOffset().x;
    // Lets the first drag come fully to rest, so the row's offset cannot change by itself during
    // the second one.
    advance(1);
    drag({150, 340}, {150, 100});
    EXPECT_EQ(row->contentOffset().x, rowX);
    EXPECT_GT(view->contentOffset().y, 150);
    // This row starts at 355 + 5 × 50 = 605, below the 400 points shown at first, so its cell
    // exists only because the list has moved.
    EXPECT_NE(view->cellForItem({2, 5}), nullptr);
}

TEST_F(SidewaysSections, ScrollToItemMovesTheRowAndTheList) {
    auto* row = view->scrollViewForSection(1);
    // Only a horizontal position is asked for, so the row moves and the list must keep its offset.
    view->scrollToItem({1, 10}, ui::CollectionView::CenteredHorizontally, false);
    // Tile 10 spans 1292..1412 in the row.
    EXPECT_EQ(row->contentOffset().x, 1352 - 150);
    EXPECT_EQ(view->contentOffset().y, 0);
    view->scrollToItem(
        {1, 19}, ui::CollectionView::CenteredHorizontally | ui::CollectionView::CenteredVertically, false);
    // Centring the last tile would need 2504 - 150 = 2354, but the row ends at 2576 - 300 = 2276,
    // so the offset stops there.
    EXPECT_EQ(row->contentOffset().x, row->maximumContentOffset().x);
    // The middle of the band is at 255 + 50 = 305, and half the list's height is 200.
    EXPECT_EQ(view->contentOffset().y, 305 - 200);
    window->layoutIfNeeded();
    auto* cell = view->cellForItem({1, 19});
    ASSERT_NE(cell, nullptr);
    // Converting to no view gives window coordinates. The list sits at the window's origin, so the
    // middle of the cell should be at 200.
    gfx::Rect onScreen = cell->convert(cell->bounds(), nullptr);
    EXPECT_EQ(onScreen.midY(), 200);
}

TEST_F(SidewaysSections, SelectionWorksInsideTheRow) {
    // The point falls on tile 0, which covers 12 to 132 across and 255 to 355 down while nothing
    // is scrolled.
    fingers->down(1, {70, 300});
    advance(0.05);
    fingers->up(1, {70, 300});
    advance(0.5);
    // Comparing the whole record also shows that the tap was reported once, under the item's own
    // index path, and that nothing else was called.
    EXPECT_EQ(watcher->calls, (std::vector<std::string>{"select 1.0"}));
    EXPECT_TRUE(view->cellForItem({1, 0})->isSelected());
}
