/*
 * Shows a scrolling row of aspect choices, with an entry for the original ratio first and the
 * loaded canvas settings after it. Settings and item views are parallel vectors that reloadItems
 * rebuilds together; layoutSubviews then places the items side by side and brings the selected one
 * into view. A tap reports the item's setting through aspectChanged and moves the selection.
 */
#include <ai/background/AIBackgroundAspectRatioView.h>

#include <foundation/AspectSettingItemView.h>
#include <foundation/CanvasSettingsLoading.h>
#include <foundation/LanguageUtil.h>

#include <ui/ImageAssets.h>
#include <ui/Label.h>
#include <ui/ScrollView.h>

#include <algorithm>

namespace ai {

void AIBackgroundAspectRatioView::initialize() {
    ui::View::initialize();
    setupUI();
}

// Created on first use, so callers need not care whether setupUI has run.
const std::shared_ptr<ui::ScrollView>& AIBackgroundAspectRatioView::scrollView() {
    if (!m_scrollView)
        m_scrollView = ui::make<ui::ScrollView>();
    return m_scrollView;
}

void AIBackgroundAspectRatioView::setupUI() {
    const auto& scroll = scrollView();
    scroll->setContentInset({0, kSideInset, 0, kSideInset});
    // With a left inset the resting position is a negative offset; at 0 the first item would touch
    // the edge.
    scroll->setContentOffset({-kSideInset, 0});
    scroll->setShowsHorizontalScrollIndicator(false);
    addSubview(scroll);
    reloadItems();
}

void AIBackgroundAspectRatioView::setShowFree(bool showFree) {
    m_showFree = showFree;
    reloadItems();
}

void AIBackgroundAspectRatioView::reloadItems() {
    foundation::CanvasSetting original;
    original.layoutAspect = kOriginalLayoutAspect;
    original.title = foundation::LanguageUtil::stringWithKey("fit_original");
    original.image = ui::ImageAssets::named("edit_canvas_original");
    original.type = foundation::CanvasSettingType::original;
    original.customValue = originalAspect;

    // The old views must leave the hierarchy while m_itemViews still lists them, since
    // buildItemViews clears that vector.
    for (const auto& item : m_itemViews)
        item->removeFromSuperview();
    m_canvasSettings = {std::move(original)};
    for (auto& setting : foundation::loadCanvasSettings())
        m_canvasSettings.push_back(std::move(setting));
    buildItemViews();
}

void AIBackgroundAspectRatioView::buildItemViews() {
    m_itemViews.clear();
    m_selectedSetting.reset();
    // The items are owned by this view, so their actions hold it weakly; a strong capture would
    // form a cycle.
    auto weak = weakAs<AIBackgroundAspectRatioView>();
    double contentWidth = 0;
    for (std::size_t i = 0; i < m_canvasSettings.size(); ++i) {
        const auto& setting = m_canvasSettings[i];
        auto item = ui::make<foundation::AspectSettingItemView>();
        item->setSetting(setting);
        item->action = [weak](foundation::AspectSettingItemView& tapped) {
            if (auto self = weak.lock())
                self->selectItem(tapped);
        };
        // Settles just the item's size, the title's fitted width but no less than
        // kItemMinimumWidth. Its x position comes from layoutSubviews.
        const double fitted = item->titleLabel()->sizeThatFits({kTitleFitWidth, kItemHeight}).width;
        item->setFrame({0, 0, std::max(fitted, kItemMinimumWidth), kItemHeight});
        item->setTag(int(i));
        scrollView()->addSubview(item);
        m_itemViews.push_back(item);
        if (setting.type == foundation::CanvasSettingType::original) {
            item->setSelected(true);
            m_selectedSetting = item;
        }
        contentWidth += item->frame().width();
    }
    // Gaps lie between items, so five items add four spaces. The check also keeps size() - 1 from
    // wrapping around on an empty list.
    if (!m_itemViews.empty())
        contentWidth += double(m_itemViews.size() - 1) * space;
    scrollView()->setContentSize({contentWidth, 0});
}

void AIBackgroundAspectRatioView::layoutSubviews() {
    ui::View::layoutSubviews();
    scrollView()->setFrame({0, 0, bounds().width(), bounds().height()});
    double x = 0;
    for (const auto& item : m_itemViews) {
        item->setFrame({x, 0, item->frame().width(), item->frame().height()});
        x = item->frame().maxX() + space;
    }
    scrollToSelected(false);
}

// The callback runs before the selection moves, so during aspectChanged the earlier item is still
// the selected one. Tapping the selected item reports its setting again.
void AIBackgroundAspectRatioView::selectItem(foundation::AspectSettingItemView& item) {
    if (item.setting() && aspectChanged)
        aspectChanged(*item.setting());
    if (m_selectedSetting)
        m_selectedSetting->setSelected(false);
    item.setSelected(true);
    auto found = std::find_if(m_itemViews.begin(), m_itemViews.end(),
                              [&](const auto& candidate) { return candidate.get() == &item; });
    if (found != m_itemViews.end())
        m_selectedSetting = *found;
    scrollToSelected(true);
}

void AIBackgroundAspectRatioView::scrollToSelected(bool animated) {
    if (!m_selectedSetting)
        return;
    const auto& scroll = scrollView();
    const double width = scroll->bounds().width();
    // Centres the selected item, then limits the offset to the scroll range. The left limit is
    // applied last so that it wins when the content is narrower than the view: width 400, content
    // 200 and insets of 16 give an upper limit of -184, which the last step raises to -16.
    double x = m_selectedSetting->frame().midX() - width / 2;
    x = std::min(x, scroll->contentSize().width - width + scroll->contentInset().right);
    x = std::max(x, -scroll->contentInset().left);
    scroll->setContentOffset({x, 0}, animated);
}

// Changes the ratio in both the stored settings and the first item view. This keeps the user's
// selection, which reloadItems would put back to the original entry.
void AIBackgroundAspectRatioView::updateOriginalAspect() {
    if (!m_canvasSettings.empty() && m_canvasSettings.front().type == foundation::CanvasSettingType::original)
        m_canvasSettings.front().customValue = originalAspect;
    if (!m_itemViews.empty()) {
        auto setting = m_itemViews.front()->setting();
        if (setting && setting->type == foundation::CanvasSettingType::original) {
            setting->customValue = originalAspect;
            m_itemViews.front()->setSetting(setting);
        }
    }
}

} // namespace ai
