/*
 * Pins down the arithmetic behind the avatar list without any views: where the grid puts its
 * items, which layout section it builds from them, and where a dragged sheet may rest. Categories
 * are built from bare aspect ratios, since the expected frames depend only on those and the page
 * width. The grid tests go from frames to content height to the section that carries both; the
 * rest-height tests feed in plain heights and compare the answers.
 */
#include <avatar/AvatarListGrid.h>
#include <avatar/AvatarListRestHeights.h>

#include <gtest/gtest.h>

#include <vector>

namespace avatar {
namespace {

// Builds one item per aspect, in order, and leaves the other model fields at their defaults. An
// empty vector gives a category with no items, which the tests use for the zero-height case.
AvatarListCategory categoryOf(std::vector<double> aspects) {
    AvatarListCategory category;
    for (double aspect : aspects) {
        AvatarListModel model;
        model.aspect = aspect;
        category.items.push_back(model);
    }
    return category;
}

const ui::LayoutEnvironment kPhone{{390, 600}, {390, 600}};

TEST(AvatarListGrid, ThreeColumnsOfEvenRows) {
    const AvatarListGrid grid;
    // 390 less a 14 point margin on each side and two gaps of 10 leaves 342, a third of which is
    // 114.
    EXPECT_DOUBLE_EQ(grid.columnWidth(390), 114);

    auto frames = grid.itemFrames(categoryOf(std::vector<double>(6, 0.75)).items, 390);
    ASSERT_EQ(frames.size(), 6u);
    // Item 4 is the middle item of the second row: x is 14 + 114 + 10 = 138. A row is 114 / 0.75 =
    // 152 of cover plus 24 of name, so y is 8 + 176 + 8 = 192.
    EXPECT_DOUBLE_EQ(frames[4].x(), 138);
    EXPECT_DOUBLE_EQ(frames[4].y(), 192);
    EXPECT_DOUBLE_EQ(frames[4].size.width, 114);
    EXPECT_DOUBLE_EQ(frames[4].size.height, 176);
    EXPECT_DOUBLE_EQ(frames[2].x(), 262);
    EXPECT_DOUBLE_EQ(AvatarListGrid::contentHeight(frames), 192 + 176);

    // Aspect 0 counts as square; the name adds 24 points.
    auto square = grid.itemFrames(categoryOf({0}).items, 390);
    EXPECT_DOUBLE_EQ(square[0].size.width, 114);
    EXPECT_DOUBLE_EQ(square[0].size.height, 138);
    EXPECT_DOUBLE_EQ(square[0].y(), 8);

    EXPECT_DOUBLE_EQ(AvatarListGrid::contentHeight(grid.itemFrames(categoryOf({}).items, 390)), 0);
}

TEST(AvatarListGrid, ContentHeightReachesATallerCoverOutsideTheFirstColumn) {
    const AvatarListGrid grid;
    // Column 1 holds a cover twice as tall as wide: its bottom, not column 0's, ends the page.
    auto frames = grid.itemFrames(categoryOf({1, 0.5, 1}).items, 390);
    EXPECT_DOUBLE_EQ(AvatarListGrid::contentHeight(frames), 8 + 228 + 24);
}

TEST(AvatarListGrid, SectionFillsThePageUntilThePageMayScroll) {
    const AvatarListGrid grid;
    const auto category = categoryOf(std::vector<double>(6, 0.75));
    int handlerCalls = 0;
    auto handler = [&handlerCalls](const std::vector<ui::CollectionViewLayoutAttributes>&, gfx::Point,
                                   const ui::LayoutEnvironment&) { ++handlerCalls; };

    // Below the top rest height the group is exactly as tall as the page, whatever the items need,
    // so there is nothing to scroll vertically.
    auto resting = grid.makeSection(category, kPhone, false, handler);
    EXPECT_EQ(resting.group.kind, ui::LayoutGroup::Kind::Custom);
    EXPECT_EQ(resting.group.size.width.kind, ui::LayoutDimension::Kind::FractionalWidth);
    EXPECT_DOUBLE_EQ(resting.group.size.width.value, 1.0);
    EXPECT_EQ(resting.group.size.height.kind, ui::LayoutDimension::Kind::FractionalHeight);
    EXPECT_DOUBLE_EQ(resting.group.size.height.value, 1.0);
    EXPECT_EQ(resting.orthogonalScrollingBehavior,
              ui::CollectionViewLayout::OrthogonalScrollingBehavior::Continuous);

    auto expanded = grid.makeSection(category, kPhone, true, handler);
    EXPECT_EQ(expanded.group.size.height.kind, ui::LayoutDimension::Kind::Absolute);
    EXPECT_DOUBLE_EQ(expanded.group.size.height.value, 368);
    // The provider must give the same frames as itemFrames at this width, or the absolute height
    // of 368 would not match the items laid out in it.
    auto frames = expanded.group.itemProvider(kPhone);
    ASSERT_EQ(frames.size(), 6u);
    EXPECT_DOUBLE_EQ(frames[4].x(), 138);
    EXPECT_DOUBLE_EQ(frames[4].y(), 192);

    ASSERT_TRUE(expanded.visibleItemsInvalidationHandler);
    expanded.visibleItemsInvalidationHandler({}, {0, 10}, kPhone);
    EXPECT_EQ(handlerCalls, 1);

    auto empty = grid.makeSection(categoryOf({}), kPhone, true, handler);
    EXPECT_DOUBLE_EQ(empty.group.size.height.value, 0);
    EXPECT_TRUE(empty.group.itemProvider(kPhone).empty());
}

// From min or max the nearest rest height wins once the drag covers 30 points, and mid wins ties:
// 532.5 is halfway between 365 and 700, 284 halfway between 203 and 365. From mid the direction
// decides instead, since 335 is still nearer to 365 than to 203.
TEST(AvatarListRestHeights, ReleaseSettlesOnARestHeight) {
    const AvatarListRestHeights heights{203, 365, 700};
    struct Case {
        double start, releasedAt, expected;
    };
    const Case cases[] = {
        {203, 230, 203},   // under 30 points: back to the start
        {203, 532.5, 365}, // tie between mid and max from below: mid
        {700, 284, 365},   // tie between min and mid from the top: mid
        {365, 335, 203},   // 30 points down from mid: on to min
        {365, 395, 700},   // 30 points up from mid: on to max
        {365, 340, 365},   // 25 points: stays
        {700, 250, 203},   // from the top, nearer min
        {203, 650, 700},   // from the bottom, nearer max
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(heights.snapTarget(c.start, c.releasedAt), c.expected)
            << "start " << c.start << " released at " << c.releasedAt;
}

TEST(AvatarListRestHeights, DragStaysBetweenMinAndMax) {
    const AvatarListRestHeights heights{203, 365, 700};
    EXPECT_DOUBLE_EQ(heights.clampDrag(100), 203);
    EXPECT_DOUBLE_EQ(heights.clampDrag(900), 700);
    EXPECT_DOUBLE_EQ(heights.clampDrag(420), 420);
}

} // namespace
} // namespace avatar
