#pragma once

#include <panels/ColorModel.h>
#include <panels/ColorPickerUserProtocol.h>
#include <panels/EditBarItem.h>
#include <panels/LayerSettingPanel.h>

#include <components/XibView.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace foundation {
class SliderWithValueView;
}
namespace help {
class MoveTipsView;
}
namespace ui {
class Button;
class Label;
class PanGestureRecognizer;
} // namespace ui

namespace panels {

class EditBarItemView;
class EditBarView;
class ShadowColorsView;
class ShadowSettingDelegate;

// The shadow sheet: five tabs (colour, degree, blur, move, 3D move) over one control each: the colour
// strip, two sliders and the drag hint. Every choice goes to the layer at once through its delegate;
// while a move tab is active every drag over the editor moves the shadow. The sheet never closes itself:
// both buttons only call dismissSetting. Its views come from the interface "ShadowSettingView". Main
// thread; create with ui::make<ShadowSettingView>().
class ShadowSettingView : public XibView, public LayerSettingPanel, public ColorPickerUserProtocol {
public:
    using XibView::XibView;

    // The colour of the eyedropper: it goes to the strip and the layer, and enables the other tabs.
    std::optional<gfx::Color> colorFromPicker() const override { return m_colorFromPicker; }
    void setColorFromPicker(std::optional<gfx::Color> color) override;

    // Outlets, connected by the interface.
    std::shared_ptr<EditBarView> barView;
    std::shared_ptr<ui::View> containerView;
    std::shared_ptr<ui::Label> titleLabel;

    // Set by the editor: the panel and whether it was confirmed.
    std::function<void(ShadowSettingView& panel, bool confirmed)> dismissSetting;
    // The layer being changed, held weakly.
    std::weak_ptr<ShadowSettingDelegate> delegate;
    // Set by the editor: start and stop the canvas eyedropper.
    std::function<void(ShadowSettingView& panel)> shouldShowColorPicker;
    std::function<void()> removeColorPicker;

    EditBarItem colorSettingItem;
    EditBarItem degreeSettingItem;
    EditBarItem blurSettingItem;
    EditBarItem moveSettingItem;
    EditBarItem move3DSettingItem;

    // Each tab's control, made the first time its tab shows; the container owns them.
    std::weak_ptr<ShadowColorsView> colorsView;
    std::weak_ptr<foundation::SliderWithValueView> degreeView;
    std::weak_ptr<foundation::SliderWithValueView> blurView;
    std::weak_ptr<help::MoveTipsView> moveTipsView;

    // A move tab is active, and which one.
    bool isMoving{false};
    bool is3DMove{false};

    // The highlighted tab.
    std::shared_ptr<EditBarItemView> selectedItem() const { return m_selectedItem.lock(); }
    void setSelectedItem(const std::shared_ptr<EditBarItemView>& item);

    // Reads the layer's shadow into the controls and picks the tab; a layer without one gets the
    // default black shadow at once and the degree tab.
    void loadDefaultSetting() override;
    // The delegate becomes `layerView` when that view takes shadow changes.
    bool setDelegateView(const std::shared_ptr<ui::View>& layerView) override;

    // One drag step while a move tab is active.
    virtual void handlePan(ui::PanGestureRecognizer& recognizer);
    // The tabs' controls.
    virtual void showColorSetting();
    virtual void showDegreeSetting();
    virtual void showBlurSetting();
    virtual void showMoveSetting(const std::string& title);

    // Actions of the interface's buttons.
    virtual void handleCancelButtonClick(ui::Button& sender);
    virtual void handleConfirmButtonClick(ui::Button& sender);

    // While moving, touches anywhere over the editor come to the sheet.
    ui::View* hitTest(gfx::Point point, const ui::Event* event) override;
    // The sheet's pan begins only while moving: in the other tabs a drag belongs to the slider under it.
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) override;

    // Height of the tab controls.
    static constexpr double kControlHeight = 48;

protected:
    void setupUI() override;

private:
    // The strip's choice: a colour entry, or none for "none".
    void colorSelected(const std::optional<ColorModel>& model);
    // Tabs 2 to 5 take touches (or grey out).
    void setOtherTabsEnabled(bool enabled);
    std::shared_ptr<EditBarItemView> tab(std::size_t index) const;
    // Hides every control but `shown` and ends a running eyedropper.
    void showOnly(const ui::View* shown, bool moving);
    std::shared_ptr<foundation::SliderWithValueView> makeSlider(std::function<void(double)> onValue);
    EditBarItem makeItem(const char* titleKey, const char* image, bool templateImage,
                         std::function<void(ShadowSettingView&)> onTap);

    std::optional<gfx::Color> m_colorFromPicker;
    std::weak_ptr<EditBarItemView> m_selectedItem;
};

} // namespace panels
