#pragma once

#include <text/Style/SwatchSliderPage.h>

namespace text {

// The background page of the style panel: the colour and opacity of the box behind the text. A swatch
// row that starts with the no-colour cell over an opacity slider; every choice and slider move reports
// the colour (nothing for no background, then with opacity 0). The opacity is remembered across "none".
// Create with ui::make<BackgroundColorSettingView>(...); main thread only.
class BackgroundColorSettingView : public SwatchSliderPage {
public:
    // No background, opacity 1.
    BackgroundColorSettingView();
    explicit BackgroundColorSettingView(const gfx::Rect& frame);
    BackgroundColorSettingView(std::optional<panels::ColorModel> color, std::optional<double> opacity);

    // The background colour (nothing for none) and the opacity (0 to 1).
    std::function<void(const std::optional<panels::ColorModel>& color, double opacity)> colorChanged;

    // The remembered opacity, kept in the slider's precision.
    float sliderValue() const { return static_cast<float>(SwatchSliderPage::sliderValue()); }

    // Makes `color` (or none) the background and reports it.
    void updateColor(std::optional<panels::ColorModel> color) { selectColor(std::move(color)); }

protected:
    void initialize() override;
    double keptValue(double value) const override { return static_cast<float>(value); }
    void reportChange(const std::optional<panels::ColorModel>& color, double opacity) override;
};

} // namespace text
