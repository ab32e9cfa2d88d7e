/*
 * Computes the item frames of a fixed-column grid and wraps them in a section for the
 * compositional layout. The column width follows from the content width, each height from the
 * item's aspect plus the name, and the section's height from the lowest frame.
 */
#include <avatar/AvatarListGrid.h>

#include <algorithm>

namespace avatar {

// For example, 3 columns with a rowSpace of 8 and a padding of 16 turn a width of 390 into (390 -
// 16 - 32) / 3 = 114.
double AvatarListGrid::columnWidth(double contentWidth) const {
    return (contentWidth - (kColumns - 1) * rowSpace - 2 * padding) / kColumns;
}

std::vector<gfx::Rect> AvatarListGrid::itemFrames(std::span<const AvatarListModel> items,
                                                  double contentWidth) const {
    const double w = columnWidth(contentWidth);
    std::vector<gfx::Rect> frames;
    frames.reserve(items.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        const int column = static_cast<int>(i % kColumns);
        const int row = static_cast<int>(i / kColumns);
        // The aspect is width over height; zero counts as square, which also avoids a division by
        // zero.
        const double aspect = items[i].aspect == 0 ? 1.0 : items[i].aspect;
        const double h = w / aspect + kNameHeight;
        // rowSpace separates columns and columnSpace separates rows, with one more above the
        // first. The row offset uses the item's own height, so rows line up when a category's
        // items share one aspect.
        frames.emplace_back(padding + (rowSpace + w) * column, columnSpace + (h + columnSpace) * row, w, h);
    }
    return frames;
}

// Zero for an empty list. No space is added below the last row.
double AvatarListGrid::contentHeight(std::span<const gfx::Rect> frames) {
    double bottom = 0;
    for (const auto& frame : frames)
        bottom = std::max(bottom, frame.y() + frame.size.height);
    return bottom;
}

ui::LayoutSection
AvatarListGrid::makeSection(const AvatarListCategory& category, const ui::LayoutEnvironment& environment,
                            bool absoluteHeight,
                            std::function<void(const std::vector<ui::CollectionViewLayoutAttributes>&,
                                               gfx::Point, const ui::LayoutEnvironment&)>
                                onVisibleItems) const {
    auto frames = itemFrames(category.items, environment.contentSize.width);
    // Must be measured before the frames are moved into the group's closure below.
    const double height = contentHeight(frames);
    // An absolute height gives the group its full content height; otherwise it is as tall as its
    // container.
    ui::LayoutSize groupSize{ui::LayoutDimension::fractionalWidth(1.0),
                             absoluteHeight ? ui::LayoutDimension::absolute(height)
                                            : ui::LayoutDimension::fractionalHeight(1.0)};
    ui::LayoutSection section;
    section.group = ui::LayoutGroup::custom(
        groupSize, [frames = std::move(frames)](const ui::LayoutEnvironment&) { return frames; });
    section.orthogonalScrollingBehavior = ui::CollectionViewLayout::OrthogonalScrollingBehavior::Continuous;
    section.visibleItemsInvalidationHandler = std::move(onVisibleItems);
    return section;
}

} // namespace avatar
