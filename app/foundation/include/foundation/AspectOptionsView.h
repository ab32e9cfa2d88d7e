#pragma once

#include <foundation/CanvasSetting.h>

#include <ui/View.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ui {
class ScrollView;
}

namespace foundation {

class AspectSettingItemView;

// The sideways strip of canvas aspect choices: the photo's own aspect, a custom ratio, optionally a free
// aspect, then the fixed ratios of "aspect.json". It only reports taps; applying a choice is the owner's
// business. Main thread only; create with ui::make<AspectOptionsView>().
class AspectOptionsView : public ui::View {
public:
    using ui::View::View;

    // Asked with the tapped choice; true selects it, false leaves the strip as it was.
    std::function<bool(const CanvasSetting&)> aspectChanged;

    const std::vector<CanvasSetting>& canvasSettings() const { return m_canvasSettings; }

    // The choice to show selected (see updateSelection()).
    const std::optional<CanvasSetting>& defaultSetting() const { return m_defaultSetting; }
    void setDefaultSetting(std::optional<CanvasSetting> setting) { m_defaultSetting = std::move(setting); }

    double originalAspect() const { return m_originalAspect; }
    void setOriginalAspect(double aspect) { m_originalAspect = aspect; }
    double customAspect() const { return m_customAspect; }
    void setCustomAspect(double aspect) { m_customAspect = aspect; }

    // The item of the custom choice.
    const std::shared_ptr<AspectSettingItemView>& customSettingView() const { return m_customSettingView; }
    const std::shared_ptr<ui::ScrollView>& scrollView();
    // One item per choice, in order.
    const std::vector<std::shared_ptr<AspectSettingItemView>>& itemViews() const { return m_itemViews; }
    // The gap between items.
    double space() const { return m_space; }
    // The item shown selected.
    const std::shared_ptr<AspectSettingItemView>& selectedSetting() const { return m_selectedSetting; }
    // The short bar between the photo's own aspect and the other choices.
    const std::shared_ptr<ui::View>& separationLine();

    bool showFree() const { return m_showFree; }
    // Rebuilds the choices, with or without the free aspect.
    void setShowFree(bool showFree);

    // Rebuilds the choices: the built-in ones with the current aspects, then "aspect.json" read afresh.
    virtual void reloadSettings();
    virtual void reloadItemViews();
    virtual void itemTapped(AspectSettingItemView& item);
    // Scrolls the selected item to the middle as far as the content allows.
    virtual void scrollToSelected(bool animated);

    // Marks exactly the items whose choice equals defaultSetting (none without one); a custom default
    // also becomes the custom aspect.
    void updateSelection();
    // Writes originalAspect into the photo's-own-aspect choice and its item.
    void updateOriginalAspect();
    // Writes customAspect into the custom choice and its item.
    void updateCustomAspect();

    static constexpr double kItemMinimumWidth = 55;
    static constexpr double kItemHeight = 75;
    static constexpr double kFirstGap = 18;
    static constexpr double kSideInset = 20;

protected:
    void initialize() override;
    virtual void setupUI();
    void layoutSubviews() override;

private:
    // The built-in choice at `index` takes `value` when it is of `type`, in the list and in its item.
    void writeAspect(size_t index, CanvasSettingType type, double value);

    std::vector<CanvasSetting> m_canvasSettings;
    std::optional<CanvasSetting> m_defaultSetting;
    double m_originalAspect{1.0};
    double m_customAspect{1.0};
    std::shared_ptr<AspectSettingItemView> m_customSettingView;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::vector<std::shared_ptr<AspectSettingItemView>> m_itemViews;
    double m_space{16};
    std::shared_ptr<AspectSettingItemView> m_selectedSetting;
    std::shared_ptr<ui::View> m_separationLine;
    bool m_showFree{false};
};

} // namespace foundation
