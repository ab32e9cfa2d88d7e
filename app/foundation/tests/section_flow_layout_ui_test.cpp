/*
 * Shows a real collection view with a flow layout that puts a background behind the rows of each
 * non-empty section, then reads the layout's attributes back. The fixture builds the layout, the
 * view and a data source that only knows row counts, and lets the run loop turn so that the layout
 * is prepared. The tests compare the order, kind, frame and depth of the attributes, and check
 * that a reload replaces them.
 */
#include <foundation/KOSectionFlowLayout.h>

#include <testkit/ScreenTest.h>

#include <ui/CollectionReusableView.h>
#include <ui/CollectionView.h>
#include <ui/CollectionViewCell.h>
#include <ui/CollectionViewDataSource.h>
#include <ui/Window.h>

#include <vector>

namespace foundation {

namespace {

using Attributes = ui::CollectionViewLayoutAttributes;

// Describes a list by one row count per section, so {3, 0, 2} means three sections of which the
// middle one is empty. Cells and supplementary views are dequeued under the identifiers "row" and
// "plain", which must be registered with the view first.
class Sections final : public ui::CollectionViewDataSource {
public:
    explicit Sections(std::vector<int> counts) : m_counts(std::move(counts)) {}
    int numberOfSections(ui::CollectionView&) override { return int(m_counts.size()); }
    int numberOfItemsInSection(ui::CollectionView&, int section) override {
        return m_counts[size_t(section)];
    }
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& view,
                                                        const ui::IndexPath& path) override {
        return view.dequeueReusableCell("row", path);
    }
    std::shared_ptr<ui::CollectionReusableView>
    viewForSupplementaryElement(ui::CollectionView& view, std::string_view kind,
                                const ui::IndexPath& path) override {
        return view.dequeueReusableSupplementaryView(kind, "plain", path);
    }

private:
    std::vector<int> m_counts;
};

class SectionFlowLayoutTest : public testkit::ScreenTest {
protected:
    // A one-column list of 44-point rows with section insets, headers and footers.
    std::shared_ptr<KOSectionFlowLayout> show(std::vector<int> counts) {
        auto layout = ui::make<KOSectionFlowLayout>();
        layout->setItemSize({350, 44});
        layout->setMinimumLineSpacing(0);
        layout->setSectionInset({12, 20, 12, 20});
        layout->setHeaderReferenceSize({0, 30});
        layout->setFooterReferenceSize({0, 10});
        m_view = ui::make<ui::CollectionView>(gfx::Rect{0, 0, 390, 600}, layout);
        m_view->registerCellClass<ui::CollectionViewCell>("row");
        // The data source passes the requested kind straight through, so headers, footers and
        // backgrounds each need a class under the same identifier.
        for (std::string kind : {std::string(ui::CollectionView::elementKindSectionHeader),
                                 std::string(ui::CollectionView::elementKindSectionFooter),
                                 std::string(KOSectionFlowLayout::kSectionBackgroundKind)})
            m_view->registerSupplementaryClass<ui::CollectionReusableView>(kind, "plain");
        m_sections = std::make_shared<Sections>(std::move(counts));
        m_view->setDataSource(m_sections);
        window().addSubview(m_view);
        // The tests read attributes as soon as this method returns, so the view must have been
        // laid out by then.
        runTurns();
        return layout;
    }

    std::shared_ptr<ui::CollectionView> m_view;
    std::shared_ptr<Sections> m_sections;
};

} // namespace

TEST_F(SectionFlowLayoutTest, EachNonEmptySectionGetsOneBackgroundBeforeItsItems) {
    auto layout = show({3, 0, 2});
    // Whatever the rectangle asked for, everything comes back.
    const auto all = layout->layoutAttributesForElements({0, 0, 1, 1});
    EXPECT_EQ(all, layout->layoutAttributes());
    // Three cells and a background, nothing for the empty section, then two cells and a
    // background: 4 + 0 + 3 = 7.
    ASSERT_EQ(all.size(), 7u);

    struct Expected {
        Attributes::Category category;
        ui::IndexPath path;
    };
    const std::vector<Expected> order{
        {Attributes::Category::SupplementaryView, {0, 0}},
        {Attributes::Category::Cell, {0, 0}},
        {Attributes::Category::Cell, {0, 1}},
        {Attributes::Category::Cell, {0, 2}},
        {Attributes::Category::SupplementaryView, {2, 0}},
        {Attributes::Category::Cell, {2, 0}},
        {Attributes::Category::Cell, {2, 1}},
    };
    for (size_t i = 0; i < order.size(); ++i) {
        EXPECT_EQ(all[i].category, order[i].category) << i;
        EXPECT_EQ(all[i].indexPath, order[i].path) << i;
        if (all[i].category == Attributes::Category::SupplementaryView) {
            EXPECT_EQ(all[i].elementKind, "CollectionElementKindSectionBG") << "no headers or footers";
        }
    }

    // Each background spans its section's rows, at the first row's x and width, below them.
    for (size_t index : {size_t(0), size_t(4)}) {
        // Entries 0 and 4 are the two backgrounds in the order checked above; their sections 0 and
        // 2 end at rows 2 and 1.
        const Attributes& background = all[index];
        const int section = background.indexPath.section;
        const int last = section == 0 ? 2 : 1;
        const gfx::Rect first = layout->layoutAttributesForItem({section, 0})->frame;
        const gfx::Rect end = layout->layoutAttributesForItem({section, last})->frame;
        EXPECT_EQ(background.frame,
                  (gfx::Rect{first.x(), first.y(), first.size.width, end.maxY() - first.y()}));
        // A negative depth keeps the background behind cells, whose default depth is 0.
        EXPECT_EQ(background.zIndex, -1);
    }
    // The rows start at y = 30 (header) + 12 (top inset) = 42 and x = 20 (left inset), and three
    // rows of 44 make 132. Header, footer and insets stay outside the background.
    EXPECT_EQ(all[0].frame, (gfx::Rect{20, 42, 350, 132}));
}

TEST_F(SectionFlowLayoutTest, OneItemSectionsBackgroundIsTheItemsFrame) {
    auto layout = show({1});
    const auto& all = layout->layoutAttributes();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].frame, all[1].frame);
    EXPECT_EQ(all[0].frame, layout->layoutAttributesForItem({0, 0})->frame);

    // A new preparation rebuilds the list from the data as it is now.
    auto sections = std::make_shared<Sections>(std::vector<int>{0, 4});
    m_view->setDataSource(sections);
    // The fixture keeps the new source alive for the rest of the test, whatever kind of reference
    // the view holds.
    m_sections = sections;
    m_view->reloadData();
    runTurns();
    // Four cells and one background; section 0 is now empty, so the first entry belongs to section
    // 1.
    EXPECT_EQ(layout->layoutAttributes().size(), 5u);
    EXPECT_EQ(layout->layoutAttributes()[0].indexPath, (ui::IndexPath{1, 0}));
}

} // namespace foundation
