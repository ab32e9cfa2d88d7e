/*
 * Checks the collection-view layouts that home::HomeListLayout derives from a template list: the
 * kits row, the three-item follow layout and the plain row. The tests build a TemplateListModel
 * with item and section, ask for a group or a whole section, and compare sizes, gaps and kinds.
 * Where positions matter, frames turns the group into rectangles, so custom and horizontal groups
 * can be checked alike. Title heights are measured with a real label, so the expected values
 * follow the font in use.
 */
#include <home/HomeListLayout.h>

#include <ui/CollectionView.h>
#include <ui/Label.h>

#include <gfx/Font.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

namespace layout = home::HomeListLayout;
using materials::TemplateListItemModel;
using materials::TemplateListModel;

// Items share one id, so the tests tell them apart by position. For a plain row the two numbers
// are just a ratio, but followGroup also takes the width as a design width, so 200 by 200 and 1 by
// 1 are not interchangeable there.
TemplateListItemModel item(double width, double height, std::optional<std::string> name = std::nullopt) {
    TemplateListItemModel entry;
    entry.id = "item";
    entry.ratio = {width, height, std::nullopt};
    entry.name = std::move(name);
    return entry;
}

TemplateListModel section(std::vector<TemplateListItemModel> items) {
    TemplateListModel list;
    list.id = "s";
    list.templates = std::move(items);
    return list;
}

// Leaves the height unbounded so that only the two-line limit can cut the text. Callers pass the
// width the title gets, which is 70 inside an 80-point kit item.
double fittedHeight(const std::string& text, const char* font, double size, double width) {
    auto label = ui::make<ui::Label>();
    label->setNumberOfLines(2);
    label->setFont(gfx::Font::namedOrSystem(font, size));
    label->setText(text);
    return label->sizeThatFits({width, std::numeric_limits<double>::max()}).height;
}

// The frames a group gives its items in a list `width` wide.
std::vector<gfx::Rect> frames(const ui::LayoutGroup& group, double width) {
    std::vector<gfx::Rect> result;
    // A custom group places its items itself, so its provider is called with the list size and the
    // group's own size, whose dimension values are taken as points.
    if (group.kind == ui::LayoutGroup::Kind::Custom) {
        gfx::Size size{group.size.width.value, group.size.height.value};
        return group.itemProvider({{width, 800}, size});
    }
    double x = 0;
    // Yields one frame per subitem whatever group.count says, so a group that repeats a single
    // subitem, as the kits group does, would give just one rectangle here.
    for (const auto& entry : group.subitems) {
        gfx::Size size = entry.size.resolve({width, 800});
        result.push_back({x, 0, size.width, size.height});
        x += size.width + group.interItemSpacing;
    }
    return result;
}

TEST(HomeListLayoutTest, KitItemsAre80WideAndTheirHeightFollowsTheTallestTitle) {
    const std::string oneLine = "Canvas";
    const std::string twoLines = "Remove unwanted objects";
    double line = fittedHeight(oneLine, "SFUIText-Semibold", 10, 70);
    double two = fittedHeight(twoLines, "SFUIText-Semibold", 10, 70);
    ASSERT_GT(line, 0);
    // Guards the third case below: if the long title fitted on one line, that case would expect
    // the same height as the second and prove nothing.
    ASSERT_NEAR(two, 2 * line, 1.0) << "the long title must wrap to two lines";

    struct Case {
        std::vector<TemplateListItemModel> items;
        double height;
    };
    // The tallest title sets the height for the whole group, including items without a name. With
    // no title at all the height is a fixed 41, not 0 + 56.
    const std::vector<Case> cases{
        {{item(1, 1), item(1, 1)}, 41},
        {{item(1, 1, oneLine), item(1, 1)}, line + 56},
        {{item(1, 1, oneLine), item(1, 1, twoLines), item(1, 1)}, two + 56},
    };
    for (const auto& c : cases) {
        ui::LayoutGroup group = layout::kitsGroup(section(c.items));
        EXPECT_DOUBLE_EQ(group.size.height.value, c.height);
        EXPECT_EQ(group.count, int(c.items.size()));
        EXPECT_DOUBLE_EQ(group.interItemSpacing, 8);
        // One subitem stands for all the items and is repeated count times, which works because
        // the kit items share one size.
        ASSERT_EQ(group.subitems.size(), 1u);
        EXPECT_DOUBLE_EQ(group.subitems[0].size.width.value, 80);
        EXPECT_DOUBLE_EQ(group.subitems[0].size.height.value, c.height);
    }
}

// With CW 390 the row is W = 390 - 32 = 358. The design widths are 200 + 146 = 346, and 346 + 12 =
// 358, so nothing is scaled and the gap stays 12. The first item is a square; the other two are
// stacked to its right and end level with its bottom.
TEST(HomeListLayoutTest, FollowGapIsTwelveWhenTheDesignWidthsFillTheRow) {
    const double cw = 390;
    // r0 + r1 = CW − 44, so r0 + r1 + 12 = W.
    auto list = section({item(200, 200), item(146, 50), item(146, 50)});
    list.followLayout = true;
    ui::LayoutGroup group = layout::followGroup(list, cw);
    ASSERT_EQ(group.kind, ui::LayoutGroup::Kind::Custom);
    auto placed = frames(group, cw);
    ASSERT_EQ(placed.size(), 3u);
    const double w = cw - 32;
    double a = placed[0].width();
    EXPECT_DOUBLE_EQ(placed[0].height(), a);
    EXPECT_NEAR(placed[1].minX() - placed[0].maxX(), 12, 1e-9);
    EXPECT_NEAR(placed[2].minY() - placed[1].maxY(), 12, 1e-9);
    EXPECT_NEAR(placed[1].maxX(), w, 1e-9);
    EXPECT_NEAR(placed[2].maxY(), a, 1e-9);
    EXPECT_DOUBLE_EQ(group.size.width.value, w);
    EXPECT_DOUBLE_EQ(group.size.height.value, a);

    // Twice the design widths halve the gap.
    auto wide = section({item(400, 1), item(292, 1), item(1, 1)});
    auto wider = frames(layout::followGroup(wide, cw), cw);
    // Here 400 + 292 + 12 = 704 is fitted into 358, so the gap becomes 12 * 358 / 704, about 6.1.
    // It is not exactly 6 because the design gap of 12 is not doubled along with the widths.
    EXPECT_NEAR(wider[1].minX() - wider[0].maxX(), 12 * w / (692 + 12), 1e-9);
}

TEST(HomeListLayoutTest, FollowSectionsOfOtherCountsAreRows) {
    // Two and four lie on either side of three, the count that gets the custom layout. The
    // fallback to a row has to hold both in followGroup and through sectionLayout.
    for (size_t count : {size_t(2), size_t(4)}) {
        auto list = section(std::vector<TemplateListItemModel>(count, item(1, 1)));
        list.followLayout = true;
        EXPECT_EQ(layout::followGroup(list, 390).kind, ui::LayoutGroup::Kind::Horizontal) << count;
        ui::LayoutSection placed = layout::sectionLayout(1, list, 390);
        EXPECT_EQ(placed.group.kind, ui::LayoutGroup::Kind::Horizontal) << count;
        EXPECT_EQ(placed.group.count, int(count));
    }
}

// With bounds set, the gap is the free share (358 - item widths) / (count - 1), clamped. Three
// squares give (358 - 300) / 2 = 29; two give 158, cut to the maximum 20; two items of 200 give
// -42, raised to the minimum 5. Without bounds it stays 12 whether the items fit or not.
TEST(HomeListLayoutTest, RowGapsClampBetweenTheSpacingBounds) {
    struct Case {
        const char* what;
        std::vector<TemplateListItemModel> items;
        std::optional<double> minimum, maximum;
        double gap;
    };
    // CW 390: the row has 358 points; items 100 high.
    const std::vector<Case> cases{
        {"one item has no gap", {item(1, 1)}, std::nullopt, std::nullopt, 0},
        {"narrow items spread up to the default 12",
         {item(1, 1), item(1, 1)},
         std::nullopt,
         std::nullopt,
         12},
        {"too wide keeps the default 12", {item(2, 1), item(2, 1)}, std::nullopt, std::nullopt, 12},
        {"free share within the bounds", {item(1, 1), item(1, 1), item(1, 1)}, 5.0, 40.0, 29},
        {"free share above the maximum", {item(1, 1), item(1, 1)}, 5.0, 20.0, 20},
        {"wider than the screen keeps the minimum", {item(2, 1), item(2, 1)}, 5.0, 20.0, 5},
    };
    for (const auto& c : cases) {
        auto list = section(c.items);
        list.minimumColumnSpacing = c.minimum;
        list.maximumColumnSpacing = c.maximum;
        ui::LayoutGroup group = layout::rowGroup(list, 390);
        EXPECT_DOUBLE_EQ(group.interItemSpacing, c.gap) << c.what;
        EXPECT_DOUBLE_EQ(group.edgeSpacing.top, 4) << c.what;
    }
}

TEST(HomeListLayoutTest, RowItemSizesFollowRatioHeightAndTitles) {
    // A width is the row height times the ratio, so 3:1 gives 300 and 1:2 gives 50 at the default
    // height of 100. A zero or NaN divisor has no usable ratio.
    auto list = section({item(3, 0), item(3, std::nan("")), item(3, 1), item(1, 2)});
    for (const auto& entry : frames(layout::rowGroup(list, 390), 390))
        EXPECT_DOUBLE_EQ(entry.height(), 100);
    auto placed = frames(layout::rowGroup(list, 390), 390);
    EXPECT_DOUBLE_EQ(placed[0].width(), 100) << "ratio 3:0 counts as 1:1";
    EXPECT_DOUBLE_EQ(placed[1].width(), 100) << "ratio 3:NaN counts as 1:1";
    EXPECT_DOUBLE_EQ(placed[2].width(), 300);
    EXPECT_DOUBLE_EQ(placed[3].width(), 50);

    auto titled = section({item(1, 1, std::string("Sunset")), item(2, 1)});
    titled.rowHeight = 80;
    titled.showTitle = false;
    // A name alone adds no height; showTitle has to be on as well.
    EXPECT_DOUBLE_EQ(frames(layout::rowGroup(titled, 390), 390)[0].height(), 80);
    titled.showTitle = true;
    // Measured at 80 because a 1:1 item in an 80-point row is 80 wide. The second item has no name
    // but grows by the same amount, so the row stays level.
    double title = fittedHeight("Sunset", "SFUIText-Medium", 12, 80);
    auto withTitles = frames(layout::rowGroup(titled, 390), 390);
    EXPECT_DOUBLE_EQ(withTitles[0].height(), 80 + title + 4);
    EXPECT_DOUBLE_EQ(withTitles[1].height(), 80 + title + 4);
}

TEST(HomeListLayoutTest, SectionZeroIsTheKitsRowWithAShortHeader) {
    // The same list serves as section 0 and section 1. It qualifies for the custom layout, so the
    // kits row at index 0 shows that the index is decided before followLayout.
    auto list = section({item(1, 1), item(1, 1), item(1, 1)});
    list.followLayout = true;
    ui::LayoutSection kits = layout::sectionLayout(0, list, 390);
    ui::LayoutSection follow = layout::sectionLayout(1, list, 390);
    ui::LayoutSection row = layout::sectionLayout(2, section({item(1, 1)}), 390);

    EXPECT_DOUBLE_EQ(kits.group.subitems.at(0).size.width.value, 80);
    EXPECT_EQ(follow.group.kind, ui::LayoutGroup::Kind::Custom);
    for (const auto* placed : {&kits, &follow, &row}) {
        ASSERT_EQ(placed->boundarySupplementaryItems.size(), 1u);
        const auto& header = placed->boundarySupplementaryItems[0];
        EXPECT_DOUBLE_EQ(header.size.height.value, placed == &kits ? 8 : 42);
        EXPECT_EQ(header.size.width.kind, ui::LayoutDimension::Kind::FractionalWidth);
        EXPECT_EQ(header.elementKind, ui::CollectionView::elementKindSectionHeader);
        EXPECT_DOUBLE_EQ(header.contentInsets.left, 4);
        // The two side insets of 16 are the 32 points that the row width of 358 leaves out of 390.
        EXPECT_EQ(placed->contentInsets, (gfx::EdgeInsets{0, 16, 16, 16}));
        EXPECT_EQ(placed->orthogonalScrollingBehavior,
                  ui::CollectionViewLayout::OrthogonalScrollingBehavior::Continuous);
    }
}

} // namespace
