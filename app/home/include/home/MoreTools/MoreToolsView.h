#pragma once

#include <foundation/MoreToolsView.h>

#include <memory>
#include <vector>

namespace ui {
class Button;
class ScrollView;
} // namespace ui

namespace home {

class MoreToolsItemView;

// The save page's row of tool tiles: a sideways scrolling row, one round tile per tool with its name, and
// a "try" badge on the tools that keep a use count and were never used. Tiles spread over the width
// between 16-point margins, at least 32 points apart; a tap reports the tile's tool through
// showAction(). Setting tools() changes nothing on screen until reloadData(). Main thread only.
class MoreToolsView : public foundation::MoreToolsView {
public:
    using foundation::MoreToolsView::MoreToolsView;

    static constexpr double kTileSide = 56;
    static constexpr double kMargin = 16;
    static constexpr double kMinimumGap = 32;
    static constexpr double kTileY = 12;

    const std::vector<std::shared_ptr<MoreToolsItemView>>& itemViews() const { return m_itemViews; }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return m_scrollView; }

    // Builds one tile per tool (tile i, and its button, tagged i) and lays the row out at once.
    void reloadData() override;
    // Shows or hides each tile's badge by the current use counts, without rebuilding the tiles. Tiles
    // beyond a since shortened tools() keep their badge.
    void updateBadges();
    // A tile's tap: the tool at the button's tag, when tools() still has one.
    void handleButtonClick(ui::Button& sender);

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::vector<std::shared_ptr<MoreToolsItemView>> m_itemViews;
    std::shared_ptr<ui::ScrollView> m_scrollView;
};

} // namespace home
