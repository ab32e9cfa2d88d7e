/*
 * Shows a horizontally scrolling strip of aspect-ratio choices. Two parallel lists carry the
 * state: m_canvasSettings holds the data and m_itemViews the tile for the same index, with
 * original at 0 and custom at 1. reloadSettings rebuilds the data and then the tiles, which get
 * only a size; layoutSubviews places them in a row and centres the selected one. A tap goes
 * through itemTapped, where the aspectChanged callback can refuse it before the selection moves.
 * updateSelection instead marks the tile matching m_defaultSetting without asking the callback.
 */
#include <foundation/AspectOptionsView.h>

#include <foundation/AspectSettingItemView.h>
#include <foundation/CanvasSettingsLoading.h>
#include <foundation/LanguageUtil.h>

#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/ScrollView.h>

#include <algorithm>

namespace foundation {

namespace {

constexpr double kSeparationLineY = 25;
constexpr double kSeparationLineWidth = 2;
constexpr double kSeparationLineHeight = 12;
// The separator adds its own width to the content once.
constexpr double kContentExtra = kSeparationLineWidth;
constexpr double kTitleFitWidth = 75;
constexpr double kTitleFitHeight = 100;

// layoutAspect only shapes the tile's icon box, while customValue carries the ratio that belongs
// to the choice, or nothing for the free entry.
CanvasSetting builtIn(CanvasSettingType type, double layoutAspect, const char* titleKey, const char* image,
                      std::optional<double> customValue) {
    CanvasSetting setting;
    setting.layoutAspect = layoutAspect;
    setting.title = LanguageUtil::stringWithKey(titleKey);
    setting.image = ui::ImageAssets::named(image);
    setting.type = type;
    setting.customValue = customValue;
    return setting;
}

} // namespace

void AspectOptionsView::initialize() {
    View::initialize();
    setupUI();
}

const std::shared_ptr<ui::ScrollView>& AspectOptionsView::scrollView() {
    if (!m_scrollView)
        m_scrollView = ui::make<ui::ScrollView>();
    return m_scrollView;
}

const std::shared_ptr<ui::View>& AspectOptionsView::separationLine() {
    if (!m_separationLine) {
        m_separationLine = ui::make<ui::View>(gfx::Rect{0, 0, kSeparationLineWidth, kSeparationLineHeight});
        m_separationLine->layer()->setCornerRadius(1);
        m_separationLine->setBackgroundColor(gfx::Color::rgb(0.92, 0.92, 0.92));
        m_separationLine->setAlpha(1);
    }
    return m_separationLine;
}

void AspectOptionsView::setupUI() {
    auto& scroll = scrollView();
    scroll->setContentInset({0, kSideInset, 0, kSideInset});
    // Starting at minus the left inset shows the first tile kSideInset in from the edge; offset 0
    // would put it flush against the edge.
    scroll->setContentOffset({-kSideInset, 0});
    scroll->setShowsHorizontalScrollIndicator(false);
    addSubview(scroll);
    scroll->addSubview(separationLine());
    reloadSettings();
}

// Rebuilding the strip also drops the current selection, because reloadItemViews clears it.
void AspectOptionsView::setShowFree(bool showFree) {
    m_showFree = showFree;
    reloadSettings();
}

void AspectOptionsView::reloadSettings() {
    for (auto& item : m_itemViews)
        item->removeFromSuperview();
    m_canvasSettings.clear();
    // Original must stay first and custom second: updateOriginalAspect and updateCustomAspect
    // write to indexes 0 and 1. The optional free entry comes after them so that it cannot shift
    // either.
    m_canvasSettings.push_back(
        builtIn(CanvasSettingType::original, 0.6, "fit_original", "edit_canvas_original", m_originalAspect));
    m_canvasSettings.push_back(
        builtIn(CanvasSettingType::custom, 1.0, "custom", "edit_canvas_adjust", m_customAspect));
    if (m_showFree)
        m_canvasSettings.push_back(
            builtIn(CanvasSettingType::free, 1.0, "text_free", "edit_aspect_free", std::nullopt));
    auto fixed = loadCanvasSettings();
    m_canvasSettings.insert(m_canvasSettings.end(), std::make_move_iterator(fixed.begin()),
                            std::make_move_iterator(fixed.end()));
    reloadItemViews();
}

void AspectOptionsView::reloadItemViews() {
    for (auto& item : m_itemViews)
        item->removeFromSuperview();
    m_itemViews.clear();
    // The old items are gone; neither a stale selection nor a stale custom item may outlive them.
    m_selectedSetting = nullptr;
    m_customSettingView = nullptr;
    double widths = 0;
    for (size_t i = 0; i < m_canvasSettings.size(); ++i) {
        const auto& setting = m_canvasSettings[i];
        auto item = ui::make<AspectSettingItemView>();
        item->setSetting(setting);
        // The tile stores this closure and the strip holds the tile, so a strong capture would
        // form a cycle and keep both alive.
        item->action = [weak = weakAs<AspectOptionsView>()](AspectSettingItemView& tapped) {
            if (auto self = weak.lock())
                self->itemTapped(tapped);
        };
        // The title is measured in a box 75 wide, and the tile is never narrower than
        // kItemMinimumWidth, so short titles still leave a usable tap area.
        double titleWidth = item->titleLabel()->sizeThatFits({kTitleFitWidth, kTitleFitHeight}).width;
        item->setBounds({0, 0, std::max(titleWidth, kItemMinimumWidth), kItemHeight});
        item->setTag(static_cast<int>(i));
        scrollView()->addSubview(item);
        m_itemViews.push_back(item);
        if (setting.type == CanvasSettingType::custom)
            m_customSettingView = item;
        widths += item->bounds().size.width;
    }
    // Five tiles have four gaps. The empty case is handled apart because size() is unsigned and 0
    // - 1 would wrap to a huge number.
    double gaps = m_itemViews.empty() ? 0 : m_space * static_cast<double>(m_itemViews.size() - 1);
    scrollView()->setContentSize({widths + gaps + kContentExtra, 0});
    // Tiles have only bounds so far; their positions come from layoutSubviews.
    setNeedsLayout();
}

void AspectOptionsView::layoutSubviews() {
    View::layoutSubviews();
    auto& scroll = scrollView();
    scroll->setFrame(bounds());
    double x = 0;
    for (size_t i = 0; i < m_itemViews.size(); ++i) {
        auto& item = m_itemViews[i];
        gfx::Size size = item->bounds().size;
        item->setFrame({x, 0, size.width, size.height});
        // Lays the tile out now, since its image frame is set in its own layoutSubviews and the
        // separator position below reads it.
        item->layoutIfNeeded();
        // The first tile is followed by kFirstGap instead of m_space, as the separator line stands
        // between it and the second.
        x += size.width + (i == 0 ? kFirstGap : m_space);
    }
    if (!m_itemViews.empty()) {
        const auto& first = m_itemViews.front();
        gfx::Rect frame = first->frame();
        double imageWidth = first->imageView()->frame().size.width;
        // The line moves left by a quarter of the tile's width not covered by the image. With a
        // first tile 60 wide at x 0 and an image 30 wide, that gives 60 + 8 - 30 / 4 = 60.5.
        double lineX = frame.origin.x + frame.size.width + 8 - (frame.size.width - imageWidth) / 4;
        separationLine()->setFrame({lineX, kSeparationLineY, kSeparationLineWidth, kSeparationLineHeight});
    }
    scrollToSelected(false);
}

void AspectOptionsView::itemTapped(AspectSettingItemView& item) {
    // A false result from aspectChanged refuses the tap and leaves the old selection as it was.
    // Without a callback or a setting, the tap is accepted.
    if (item.setting() && aspectChanged && !aspectChanged(*item.setting()))
        return;
    if (m_selectedSetting)
        m_selectedSetting->setSelected(false);
    // The callback passes a plain reference, so the owning pointer to keep in m_selectedSetting is
    // looked up by address.
    auto found = std::find_if(m_itemViews.begin(), m_itemViews.end(),
                              [&](const auto& candidate) { return candidate.get() == &item; });
    if (found == m_itemViews.end())
        return;
    (*found)->setSelected(true);
    m_selectedSetting = *found;
    scrollToSelected(true);
}

void AspectOptionsView::scrollToSelected(bool animated) {
    if (!m_selectedSetting)
        return;
    auto& scroll = scrollView();
    double width = scroll->bounds().size.width;
    gfx::Rect frame = m_selectedSetting->frame();
    // Offset that puts the tile's middle at the middle of the viewport: a tile at 200, 60 wide, in
    // a viewport of 320 gives 200 + 30 - 160 = 70.
    double x = frame.origin.x + frame.size.width / 2 - width / 2;
    gfx::EdgeInsets inset = scroll->contentInset();
    // Clamps to the right end first and the left end second. When the content is narrower than the
    // viewport the right limit can fall below -inset.left, and this order makes the left edge win.
    x = std::min(x, scroll->contentSize().width - width + inset.right);
    x = std::max(x, -inset.left);
    scroll->setContentOffset({x, 0}, animated);
}

void AspectOptionsView::updateSelection() {
    // An item left unmarked must not stay the one a confirmation reports.
    m_selectedSetting = nullptr;
    for (auto& item : m_itemViews) {
        // Equality ignores customValue for original and custom, so those tiles match by type even
        // when the ratios differ. With no default setting, nothing is marked.
        bool marked = m_defaultSetting && item->setting() && *item->setting() == *m_defaultSetting;
        item->setSelected(marked);
        if (marked)
            m_selectedSetting = item;
    }
    if (m_defaultSetting && m_defaultSetting->type == CanvasSettingType::custom) {
        // A custom default brings its own ratio, or 1.0 if it has none, and this is written to the
        // custom tile so that a later tap reports it.
        m_customAspect = m_defaultSetting->customValue.value_or(1.0);
        updateCustomAspect();
    }
}

void AspectOptionsView::updateOriginalAspect() {
    writeAspect(0, CanvasSettingType::original, m_originalAspect);
}

void AspectOptionsView::updateCustomAspect() {
    writeAspect(1, CanvasSettingType::custom, m_customAspect);
}

// Updates both the stored setting and the tile's own copy: tiles are rebuilt from the first, and
// taps report the second. The type check skips an index that holds another kind of entry.
void AspectOptionsView::writeAspect(size_t index, CanvasSettingType type, double value) {
    if (index < m_canvasSettings.size() && m_canvasSettings[index].type == type)
        m_canvasSettings[index].customValue = value;
    if (index < m_itemViews.size()) {
        auto& item = m_itemViews[index];
        if (item->setting() && item->setting()->type == type) {
            auto setting = *item->setting();
            setting.customValue = value;
            item->setSetting(std::move(setting));
        }
    }
}

} // namespace foundation
