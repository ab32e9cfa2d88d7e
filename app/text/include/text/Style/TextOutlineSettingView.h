#pragma once

#include <text/Style/SwatchSliderPage.h>

namespace text {

// The outline page of the style panel: a swatch row that starts with the no-colour cell over a width
// slider. Every choice and slider move reports the colour (nothing for no outline, then with width 0)
// and the width; the width is remembered across "none". Create with ui::make<TextOutlineSettingView>(...);
// main thread only.
class TextOutlineSettingView : public SwatchSliderPage {
public:
    // No outline, width 0.5.
    TextOutlineSettingView();
    explicit TextOutlineSettingView(const gfx::Rect& frame);
    TextOutlineSettingView(std::optional<panels::ColorModel> color, std::optional<double> width);

    // The outline colour (nothing for none) and the width (0 to 1, a fraction of half the font size).
    std::function<void(const std::optional<panels::ColorModel>& color, double width)> outlineChanged;

    // Makes `color` (or none) the outline and reports it.
    void updateOutline(std::optional<panels::ColorModel> color) { selectColor(std::move(color)); }

protected:
    void initialize() override;
    void reportChange(const std::optional<panels::ColorModel>& color, double width) override;
};

} // namespace text
