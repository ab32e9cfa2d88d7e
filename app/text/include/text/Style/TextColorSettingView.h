#pragma once

#include <text/Style/SwatchSliderPage.h>

namespace text {

// The text colour page of the style panel: a swatch row without a no-colour cell (a text always keeps
// a colour) over an opacity slider with its icon and read-out. A swatch choice or a slider move reports
// the colour with the opacity, while a colour is chosen. selectedColor() is nothing only while the page
// was created without a colour and none has been chosen. Create with ui::make<TextColorSettingView>(...);
// main thread only.
class TextColorSettingView : public SwatchSliderPage {
public:
    // No colour, no opacity.
    TextColorSettingView();
    explicit TextColorSettingView(const gfx::Rect& frame);
    TextColorSettingView(std::optional<panels::ColorModel> color, std::optional<double> opacity);

    // The colour and the opacity (0 to 1).
    std::function<void(const std::optional<panels::ColorModel>& color, double opacity)> colorChanged;

    // Makes `color` the page's colour: the slider comes back to the remembered opacity (or, without a
    // colour, is greyed at 0), then the page reports when there is a colour.
    void updateColor(std::optional<panels::ColorModel> color) { selectColor(std::move(color)); }

protected:
    void initialize() override;
    void reportChange(const std::optional<panels::ColorModel>& color, double opacity) override;

private:
    std::optional<double> m_givenOpacity;
};

} // namespace text
