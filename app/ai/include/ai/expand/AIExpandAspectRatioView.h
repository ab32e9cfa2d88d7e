#pragma once

#include <foundation/CanvasSetting.h>

#include <ui/View.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace foundation {
class AspectSettingItemView;
}

namespace ui {
class ScrollView;
}

namespace ai {

// The AI expand strip of canvas shapes: "free" first, then the app's fixed ratios. It reports taps;
// applying a choice is the owner's business. Main thread only.
class AIExpandAspectRatioView : public ui::View {
public:
    using ui::View::View;

    // An item was tapped (also the chosen one again), with its option; runs before the strip marks it.
    std::function<void(AIExpandAspectRatioView&, const foundation::CanvasSetting&)> aspectChanged;
    // The photo's aspect, carried by the free option.
    double originalAspect{1};
    static constexpr double space = 16;

    const std::vector<foundation::CanvasSetting>& canvasSettings() const { return m_canvasSettings; }
    const std::optional<foundation::CanvasSetting>& defaultSetting() const { return m_defaultSetting; }
    // Marks the first option whose title key is `key` (none matches none); changes nothing when no
    // option has it.
    void setDefaultSettingKey(const std::optional<std::string>& key);

    const std::shared_ptr<ui::ScrollView>& scrollView();
    const std::vector<std::shared_ptr<foundation::AspectSettingItemView>>& itemViews() const {
        return m_itemViews;
    }
    // The item shown as chosen; its setting is the option in force.
    const std::shared_ptr<foundation::AspectSettingItemView>& selectedSetting() const {
        return m_selectedSetting;
    }
    // The short bar between "free" and the ratios.
    const std::shared_ptr<ui::View>& separationLine();

    bool showFree() const { return m_showFree; }
    // Rebuilds the options.
    void setShowFree(bool showFree);

    // Rebuilds the options ("free", then the app's ratios read afresh) with "free" chosen.
    void reloadItems();
    // The item was tapped.
    void select(foundation::AspectSettingItemView& item);
    // Centres the chosen item as far as the content allows.
    void scrollToSelected(bool animated);

    void layoutSubviews() override;

    static constexpr double kItemMinimumWidth = 55;
    static constexpr double kItemHeight = 100;
    static constexpr double kFirstGap = 18;
    static constexpr double kSideInset = 20;

protected:
    void initialize() override;

private:
    void buildItems();
    void updateSelection();
    foundation::CanvasSetting freeOption() const;

    std::vector<foundation::CanvasSetting> m_canvasSettings;
    std::optional<foundation::CanvasSetting> m_defaultSetting;
    std::shared_ptr<ui::ScrollView> m_scrollView;
    std::vector<std::shared_ptr<foundation::AspectSettingItemView>> m_itemViews;
    std::shared_ptr<foundation::AspectSettingItemView> m_selectedSetting;
    std::shared_ptr<ui::View> m_separationLine;
    bool m_showFree{false};
};

} // namespace ai
