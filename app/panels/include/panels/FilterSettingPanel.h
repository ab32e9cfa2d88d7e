#pragma once

#include <materials/Filter/DownloadStatus.h>

#include <ui/Forward.h>

#include <memory>
#include <optional>

namespace panels {

struct AdjustModel;
class FilterSettingDelegate;

// The filter and adjust sheet as its model drives it: the sheet's own operations and the settings of its
// strips, sliders and controls. The sheet implements it; the model holds it weakly. Main thread.
class FilterSettingPanel {
public:
    virtual ~FilterSettingPanel() = default;

    // The layer the sheet changes; null when there is none.
    virtual std::shared_ptr<FilterSettingDelegate> filterSettingDelegate() const = 0;
    // The view the layer is told the changes come from.
    virtual ui::View* panelView() = 0;

    virtual void updateResetVisibility(bool hidden) = 0;
    virtual void setAdjustChanged(ui::IndexPath indexPath, bool changed) = 0;
    // Shows the adjust slider over `item`'s range at its value.
    virtual void showAdjustSlider(const AdjustModel& item) = 0;
    // Redraws the adjust strip, `selected` being the selected row's model.
    virtual void reloadAdjust(const std::optional<AdjustModel>& selected) = 0;
    // Opens the tint sub-panel for the tint row; `previous` is the row to return to when it closes.
    virtual void showTintSetting(const AdjustModel& item, std::optional<ui::IndexPath> previous) = 0;

    // Vertical offsets of the two strips from their centre: 0, or 21 to make room for a slider.
    virtual void setFilterStripOffset(double offset) = 0;
    virtual void setAdjustStripOffset(double offset) = 0;
    virtual void setFilterSliderHidden(bool hidden) = 0;
    virtual void setFilterSliderInteractionEnabled(bool enabled) = 0;
    // The slider's default mark; the slider moves to it.
    virtual void setFilterSliderDefaultValue(double value) = 0;
    virtual void setAdjustSliderHidden(bool hidden) = 0;
    virtual void setCompareHidden(bool hidden) = 0;

    virtual void reloadFilterStrip() = 0;
    // Scrolls the strip so that the item is centred horizontally.
    virtual void scrollFilterStrip(ui::IndexPath indexPath, bool animated) = 0;
    virtual void reloadAdjustStrip() = 0;
    virtual void scrollAdjustStrip(ui::IndexPath indexPath, bool animated) = 0;
    // Lays the sheet out now rather than at the next layout pass.
    virtual void layoutNow() = 0;

    // One filter tile's download state changed.
    virtual void updateDownload(materials::DownloadStatus status, ui::IndexPath indexPath,
                                double progress) = 0;
};

} // namespace panels
