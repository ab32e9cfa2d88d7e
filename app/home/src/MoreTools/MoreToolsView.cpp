/*
 * Shows the tools as a row of tiles that scrolls sideways when it does not fit. reloadData
 * replaces the tiles with one for each entry of tools() and tags each button with its index; a tap
 * leads through that index back to the tool and on to the showAction callback. Tiles and tags
 * follow the tool list only through reloadData, so code that pairs the two has to allow for
 * different lengths.
 */
#include <home/MoreTools/MoreToolsView.h>

#include <home/MoreTools/MoreToolsItemView.h>
#include <home/TryBadge.h>

#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/ScrollView.h>

#include <algorithm>

namespace home {

namespace {

// Null clears the badge once the tool has been used. The layout request is needed because the
// badge's width depends on its image.
void showBadge(MoreToolsItemView& tile, foundation::MoreActionType tool) {
    tile.typeIcon()->setImage(foundation::isNeverUsed(tool) ? TryBadge::image() : nullptr);
    tile.setNeedsLayout();
}

} // namespace

void MoreToolsView::initialize() {
    foundation::MoreToolsView::initialize();
    m_scrollView = ui::make<ui::ScrollView>();
    m_scrollView->setShowsHorizontalScrollIndicator(false);
    // Index 0 puts the row behind whatever the base class has added.
    insertSubview(m_scrollView, 0);
}

void MoreToolsView::reloadData() {
    for (const auto& tile : m_itemViews)
        tile->removeFromSuperview();
    m_itemViews.clear();

    const auto& list = tools();
    for (std::size_t i = 0; i < list.size(); ++i) {
        const auto tool = list[i];
        auto tile = ui::make<MoreToolsItemView>();
        tile->setTag(int(i));
        auto& button = *tile->button();
        button.setTag(int(i));
        button.setImage(foundation::icon(tool), ui::ControlState::Normal);
        button.setBackgroundColor(foundation::tileColor(tool));
        button.addTarget(*this, &MoreToolsView::handleButtonClick, ui::ControlEvent::TouchUpInside);
        m_scrollView->addSubview(tile);
        m_itemViews.push_back(tile);
        tile->label()->setText(foundation::title(tool));
        showBadge(*tile, tool);
    }
    setNeedsLayout();
    // Lays out at once, so the new tiles have their frames when this returns.
    layoutIfNeeded();
}

void MoreToolsView::updateBadges() {
    const auto& list = tools();
    const std::size_t count = std::min(m_itemViews.size(), list.size());
    for (std::size_t i = 0; i < count; ++i)
        showBadge(*m_itemViews[i], list[i]);
}

// A tag can point past the end if the tools changed after the last reload; such a tap is dropped,
// as is one without a callback.
void MoreToolsView::handleButtonClick(ui::Button& sender) {
    const int index = sender.tag();
    const auto& list = tools();
    if (index < 0 || std::size_t(index) >= list.size() || !showAction())
        return;
    // A copy: the action may replace the tools or the callback.
    auto action = showAction();
    action(list[std::size_t(index)]);
}

void MoreToolsView::layoutSubviews() {
    foundation::MoreToolsView::layoutSubviews();
    const gfx::Rect area = bounds();
    m_scrollView->setFrame(area);
    const std::size_t count = m_itemViews.size();
    if (count == 0) {
        m_scrollView->setContentSize({0, 0});
        return;
    }
    const double n = double(count);
    // One tile has no gap to spread: it takes the left margin and a tile plus the minimum gap for its
    // name.
    const double gap = count < 2
                           ? kMinimumGap
                           : std::max((area.size.width - 2 * kMargin - kTileSide * n) / (n - 1), kMinimumGap);
    // Say the margin is 20, a tile 60 and the minimum gap 10. Four tiles in a width of 375 get a
    // gap of (375 - 40 - 240) / 3, about 31.7, and fill it exactly. Eight would need a negative
    // gap, so they get 10 and the content grows to 480 + 40 + 70 = 590, which scrolls.
    const double content = kTileSide * n + 2 * kMargin + gap * (n - 1);
    // A content height of 0 leaves nothing to scroll vertically.
    m_scrollView->setContentSize({content, 0});
    for (std::size_t i = 0; i < count; ++i) {
        auto& tile = *m_itemViews[i];
        tile.setFrame({(gap + kTileSide) * double(i) + kMargin, kTileY, kTileSide, area.size.height});
        // Tile centres lie a tile plus a gap apart, so names of at most that width can touch but
        // not overlap.
        tile.setLabelMaxWidth(gap + kTileSide);
    }
}

} // namespace home
