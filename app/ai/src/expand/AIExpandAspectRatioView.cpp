/*
 * Shows a horizontally scrolling row of aspect choices, the free option first and the loaded
 * ratios after it, with a separator line behind the first. A reload rebuilds the settings and then
 * one item view per setting, measuring each item as it is made; layout later places the items from
 * those sizes and scrolls to the chosen one. The default setting decides which item starts out
 * selected, while a tap moves the selection directly and reports the setting through
 * aspectChanged.
 */
#include <ai/expand/AIExpandAspectRatioView.h>

#include <foundation/AspectSettingItemView.h>
#include <foundation/CanvasSettingsLoading.h>
#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>

#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/ScrollView.h>

#include <algorithm>

namespace ai {

namespace {

// The x here is only a placeholder that layout replaces; y, width and height are used as they
// stand, and the width also counts towards the content size.
constexpr gfx::Rect kSeparationLine{0, 25, 2, 12};
constexpr gfx::Size kTitleFit{75, 100};

} // namespace

void AIExpandAspectRatioView::initialize() {
    ui::View::initialize();
    auto& scroll = scrollView();
    scroll->setContentInset({0, kSideInset, 0, kSideInset});
    // Starts the row at its left inset; an offset of 0 would put the first item flush against the
    // edge.
    scroll->setContentOffset({-kSideInset, 0});
    scroll->setShowsHorizontalScrollIndicator(false);
    addSubview(scroll);
    scroll->addSubview(separationLine());
    reloadItems();
}

const std::shared_ptr<ui::ScrollView>& AIExpandAspectRatioView::scrollView() {
    if (!m_scrollView)
        m_scrollView = ui::make<ui::ScrollView>();
    return m_scrollView;
}

const std::shared_ptr<ui::View>& AIExpandAspectRatioView::separationLine() {
    if (!m_separationLine) {
        m_separationLine = ui::make<ui::View>(kSeparationLine);
        // Half of the line's width of 2, which rounds its ends.
        m_separationLine->layer()->setCornerRadius(1);
        m_separationLine->setBackgroundColor(foundation::ColorUtilities::dynamic(
            foundation::ColorUtilities::gray60(), foundation::ColorUtilities::gray92()));
    }
    return m_separationLine;
}

foundation::CanvasSetting AIExpandAspectRatioView::freeOption() const {
    foundation::CanvasSetting setting;
    setting.layoutAspect = 1.0;
    setting.titleKey = "text_free";
    setting.title = foundation::LanguageUtil::stringWithKey("text_free");
    setting.image = ui::ImageAssets::named("edit_aspect_free");
    setting.type = foundation::CanvasSettingType::free;
    // The original aspect is read when the option is built, so a later change reaches the item
    // only with the next reload.
    setting.customValue = originalAspect;
    return setting;
}

void AIExpandAspectRatioView::setShowFree(bool showFree) {
    m_showFree = showFree;
    reloadItems();
}

void AIExpandAspectRatioView::reloadItems() {
    // The views must leave the scroll view before buildItems clears the list, or the old row would
    // stay visible under the new one.
    for (auto& item : m_itemViews)
        item->removeFromSuperview();
    // The free option has to stay in front, because layout puts the separator behind the first
    // item. Making it the default also means that a reload drops a choice set earlier by key.
    m_canvasSettings = {freeOption()};
    m_defaultSetting = m_canvasSettings.front();
    updateSelection();
    auto ratios = foundation::loadCanvasSettings();
    m_canvasSettings.insert(m_canvasSettings.end(), std::make_move_iterator(ratios.begin()),
                            std::make_move_iterator(ratios.end()));
    buildItems();
}

void AIExpandAspectRatioView::buildItems() {
    m_itemViews.clear();
    // The old items are gone: no stale one may stay the chosen one.
    m_selectedSetting = nullptr;
    double widths = 0;
    for (size_t i = 0; i < m_canvasSettings.size(); ++i) {
        const auto& setting = m_canvasSettings[i];
        auto item = ui::make<foundation::AspectSettingItemView>();
        item->setSetting(setting);
        // The view holds its items and each item holds this closure, so a strong capture would
        // form a cycle and keep both alive.
        item->action = [weak = weakAs<AIExpandAspectRatioView>()](foundation::AspectSettingItemView& tapped) {
            if (auto self = weak.lock())
                self->select(tapped);
        };
        // The minimum keeps short titles easy to tap: with a minimum of 60, a title 40 wide gets
        // an item 60 wide.
        const double width = std::max(item->titleLabel()->sizeThatFits(kTitleFit).width, kItemMinimumWidth);
        // Only the size matters yet; layoutSubviews reads it back from the bounds to place the
        // item.
        item->setBounds({0, 0, width, kItemHeight});
        widths += width;
        item->setTag(static_cast<int>(i));
        scrollView()->addSubview(item);
        m_itemViews.push_back(item);
        const bool chosen = m_defaultSetting && *m_defaultSetting == setting;
        item->setSelected(chosen);
        if (chosen)
            m_selectedSetting = item;
    }
    const double gaps = m_itemViews.empty() ? 0 : space * static_cast<double>(m_itemViews.size() - 1);
    // A content height of 0 leaves nothing to scroll vertically.
    scrollView()->setContentSize({widths + gaps + kSeparationLine.width(), 0});
    setNeedsLayout();
}

void AIExpandAspectRatioView::setDefaultSettingKey(const std::optional<std::string>& key) {
    auto found = std::find_if(m_canvasSettings.begin(), m_canvasSettings.end(),
                              [&](const auto& setting) { return setting.titleKey == key; });
    // An unknown key leaves the present default and selection as they are.
    if (found == m_canvasSettings.end())
        return;
    m_defaultSetting = *found;
    updateSelection();
    setNeedsLayout();
}

void AIExpandAspectRatioView::updateSelection() {
    // Cleared first, so that no item counts as chosen when none matches the default.
    m_selectedSetting = nullptr;
    for (auto& item : m_itemViews) {
        const bool chosen = m_defaultSetting && item->setting() && *item->setting() == *m_defaultSetting;
        item->setSelected(chosen);
        if (chosen)
            m_selectedSetting = item;
    }
}

void AIExpandAspectRatioView::layoutSubviews() {
    ui::View::layoutSubviews();
    auto& scroll = scrollView();
    // Set before the final scroll, which reads the scroll view's width to find the centre.
    scroll->setFrame(bounds());
    double x = 0;
    for (size_t i = 0; i < m_itemViews.size(); ++i) {
        auto& item = m_itemViews[i];
        const auto size = item->bounds().size;
        item->setFrame({x, 0, size.width, size.height});
        // The separator's position below depends on the first item's image frame, which is valid
        // only once the item has laid itself out.
        item->layoutIfNeeded();
        x += size.width + (i == 0 ? kFirstGap : space);
    }
    if (!m_itemViews.empty()) {
        const auto first = m_itemViews.front()->frame();
        const double imageWidth = m_itemViews.front()->imageView()->frame().width();
        // With a first item 60 wide and an image 40 wide, the line goes to 60 + 8 - 20 / 4 = 63.
        separationLine()->setFrame({first.maxX() + 8 - (first.width() - imageWidth) / 4, kSeparationLine.y(),
                                    kSeparationLine.width(), kSeparationLine.height()});
    }
    scrollToSelected(false);
}

void AIExpandAspectRatioView::select(foundation::AspectSettingItemView& item) {
    // Matched by address, to get from the tapped reference to the shared pointer that the
    // selection stores; an item no longer in the row is ignored.
    auto found = std::find_if(m_itemViews.begin(), m_itemViews.end(),
                              [&](const auto& candidate) { return candidate.get() == &item; });
    if (found == m_itemViews.end())
        return;
    // Told first, while selectedSetting still names the previous item.
    if (item.setting() && aspectChanged)
        aspectChanged(*this, *item.setting());
    // Deselecting comes before selecting, so tapping the item that is already chosen leaves it
    // selected.
    if (m_selectedSetting)
        m_selectedSetting->setSelected(false);
    (*found)->setSelected(true);
    m_selectedSetting = *found;
    scrollToSelected(true);
}

void AIExpandAspectRatioView::scrollToSelected(bool animated) {
    if (!m_selectedSetting)
        return;
    auto& scroll = scrollView();
    const double width = scroll->bounds().width();
    const auto inset = scroll->contentInset();
    const double centre = m_selectedSetting->frame().midX();
    // Centres the item but stays within the scrollable range. With a width of 390, insets of 16
    // and content 600 wide, a centre at 300 gives 105, while one at 30 would give -165 and is held
    // at -16. Content narrower than the view also ends at the left inset, because the outer
    // maximum wins.
    const double x = std::max(
        -inset.left, std::min(centre - width / 2, scroll->contentSize().width - width + inset.right));
    scroll->setContentOffset({x, 0}, animated);
}

} // namespace ai
