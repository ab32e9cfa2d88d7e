#pragma once

#include <avatar/AvatarListCategory.h>

#include <ui/CollectionViewCompositionalLayout.h>

#include <gfx/Rect.h>

#include <functional>
#include <span>
#include <vector>

namespace avatar {

// The geometry of one page of the style sheet: three columns of covers with their names under them.
struct AvatarListGrid {
    // Horizontal gap between columns.
    double rowSpace{10};
    // Vertical gap between rows and above the first row.
    double columnSpace{8};
    // Left and right margin of a page.
    double padding{14};

    static constexpr int kColumns = 3;
    // Room for the style name under a cover.
    static constexpr double kNameHeight = 24;

    double columnWidth(double contentWidth) const;
    // Item frames within the page, in display order. Each row offset uses the item's own height, so a
    // page is even when its covers share one aspect.
    std::vector<gfx::Rect> itemFrames(std::span<const AvatarListModel> items, double contentWidth) const;
    // The largest bottom edge of all items, so that a taller cover in any column stays reachable; 0 when
    // there are none.
    static double contentHeight(std::span<const gfx::Rect> frames);

    // One page as a section scrolling vertically on its own. With `absoluteHeight` the group takes the
    // grid's content height (the page scrolls); otherwise it fills the page. `onVisibleItems` runs on
    // every scroll of the page.
    ui::LayoutSection makeSection(const AvatarListCategory& category,
                                  const ui::LayoutEnvironment& environment, bool absoluteHeight,
                                  std::function<void(const std::vector<ui::CollectionViewLayoutAttributes>&,
                                                     gfx::Point, const ui::LayoutEnvironment&)>
                                      onVisibleItems) const;
};

} // namespace avatar
