#pragma once

#include <foundation/CanvasSetting.h>

#include <ui/View.h>

#include <functional>
#include <memory>
#include <vector>

namespace foundation {
class AspectSettingItemView;
}
namespace ui {
class ScrollView;
}

namespace ai {

// The strip of canvas aspects under the AI background placement: the photo's own aspect first, then the
// ratios of "aspect.json"; one is selected (the photo's own at first). A tap selects an item, scrolls it
// towards the middle and reports its setting, also for the item already selected. Create with
// ui::make<AIBackgroundAspectRatioView>(frame); main thread only.
class AIBackgroundAspectRatioView : public ui::View {
public:
    using ui::View::View;

    static constexpr double kItemHeight = 100;
    static constexpr double kItemMinimumWidth = 55;
    static constexpr double kTitleFitWidth = 75;
    static constexpr double kSideInset = 20;
    static constexpr double kOriginalLayoutAspect = 0.6;

    // Every tap of an item, with its setting.
    std::function<void(const foundation::CanvasSetting&)> aspectChanged;
    // Width ÷ height of the photo; push it into the first item with updateOriginalAspect().
    double originalAspect{1.0};
    // Gap between items.
    double space{16.0};

    const std::vector<foundation::CanvasSetting>& canvasSettings() const { return m_canvasSettings; }
    const std::vector<std::shared_ptr<foundation::AspectSettingItemView>>& itemViews() const {
        return m_itemViews;
    }
    const std::shared_ptr<foundation::AspectSettingItemView>& selectedSetting() const {
        return m_selectedSetting;
    }
    const std::shared_ptr<ui::ScrollView>& scrollView();
    bool showFree() const { return m_showFree; }
    // Rebuilds the items (the list itself does not depend on it).
    void setShowFree(bool showFree);

    void updateOriginalAspect();

protected:
    void initialize() override;
    void layoutSubviews() override;

    virtual void setupUI();
    virtual void reloadItems();
    virtual void buildItemViews();
    virtual void selectItem(foundation::AspectSettingItemView& item);
    virtual void scrollToSelected(bool animated);

private:
    std::vector<foundation::CanvasSetting> m_canvasSettings;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::vector<std::shared_ptr<foundation::AspectSettingItemView>> m_itemViews;
    std::shared_ptr<foundation::AspectSettingItemView> m_selectedSetting;
    bool m_showFree{false};
};

} // namespace ai
