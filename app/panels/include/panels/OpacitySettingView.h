#pragma once

#include <panels/LayerSettingPanel.h>

#include <components/XibView.h>

#include <functional>
#include <memory>

namespace ui {
class Button;
class Label;
class Slider;
} // namespace ui

namespace panels {

class OpacitySettingDelegate;

// The opacity sheet: one slider (0…1, the opacity itself) with the value 0…100 beside it, a cancel and a
// confirm button. Every slider change goes to the layer at once; the panel keeps no value of its own and
// never closes itself: both buttons only call dismissSetting. Its views come from the interface
// "OpacitySettingView". Main thread; create with ui::make<OpacitySettingView>().
class OpacitySettingView : public XibView, public LayerSettingPanel {
public:
    using XibView::XibView;

    // Outlets, connected by the interface.
    std::shared_ptr<ui::Label> titleLabel;
    std::shared_ptr<ui::Label> valueLabel;
    std::shared_ptr<ui::Slider> sliderView;

    // Kept for the owner; the panel itself falls back to 1.
    double defaultValue{1};
    // The layer being changed, held weakly.
    std::weak_ptr<OpacitySettingDelegate> delegate;
    // Set by the editor: the panel and whether it was confirmed.
    std::function<void(OpacitySettingView& panel, bool confirmed)> dismissSetting;

    // The slider shows the delegate's opacity (1 without one), the label follows.
    void loadDefaultSetting() override;
    // The delegate becomes `layerView` when that view takes opacity changes.
    bool setDelegateView(const std::shared_ptr<ui::View>& layerView) override;

    // Actions of the interface's controls.
    virtual void sliderValueChanged(ui::Slider& sender);
    virtual void handleCancelButtonClick(ui::Button& sender);
    virtual void handleConfirmButtonClick(ui::Button& sender);

protected:
    void setupUI() override;

private:
    // The slider's value × 100, truncated, without a percent sign.
    void updateValueLabel();
};

} // namespace panels
