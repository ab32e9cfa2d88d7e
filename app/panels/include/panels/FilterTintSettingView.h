#pragma once

#include <panels/AdjustModel.h>

#include <components/XibView.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace foundation {
class SliderWithValueView;
}
namespace ui {
class Button;
}

namespace panels {

class FilterTintColorView;

// The tint sub-panel of the adjust tab: two tabs ("highlight", "shadow"), each a row of swatches and an
// intensity slider over one tint of the tint row `adjust`. Every change is reported at once through
// valueChanged; confirm keeps the result, close reports the item as it was when opened (defaultAdjust).
// Both remove the sub-panel and call finished. Its views come from the interface "FilterTintSettingView".
// Main thread; create with ui::make<FilterTintSettingView>().
class FilterTintSettingView : public XibView {
public:
    using XibView::XibView;

    // The edited item after every change (none while there is no item).
    std::function<void(const std::optional<AdjustModel>& item)> valueChanged;
    // The sub-panel closed (confirm or close).
    std::function<void()> finished;

    // Outlets, connected by the interface.
    std::shared_ptr<ui::View> buttonContainer;
    std::shared_ptr<ui::Button> highlightButton;
    std::shared_ptr<ui::Button> shadowButton;
    std::shared_ptr<FilterTintColorView> colorsView;
    std::shared_ptr<foundation::SliderWithValueView> sliderView;

    // The visible tab's button.
    std::shared_ptr<ui::Button> selectedButton;
    // The tab indicator (24 × 4 in "MainColor"), made on first use.
    const std::shared_ptr<ui::View>& underLineView();

    // The tint item being edited, and as it was when the sub-panel opened; the panel sets both to the
    // same item, then calls selectTab().
    std::optional<AdjustModel> adjust;
    std::optional<AdjustModel> defaultAdjust;

    // Shows a tab: its swatches, its tint's colour and intensity, the indicator under its button.
    virtual void selectTab(bool isHighlight, bool animated);

    // Actions of the interface's buttons.
    virtual void closeButtonClick();
    virtual void confirmButtonClick();
    virtual void highlightButtonClick();
    virtual void shadowButtonClick();

    // The swatch colours of the two tabs, left to right.
    static const std::vector<std::string>& highlightColors();
    static const std::vector<std::string>& shadowColors();

    static constexpr double kIndicatorWidth = 24;
    static constexpr double kIndicatorHeight = 4;

protected:
    void setupUI() override;
    void layoutSubviews() override;

private:
    bool editsShadow() const;
    ColorTint* editedTint();
    void intensityChanged(double value);
    void colorChanged(const std::optional<std::string>& color);
    void placeIndicator();
    void report(const std::optional<AdjustModel>& item);

    std::shared_ptr<ui::View> m_underLineView;
};

} // namespace panels
