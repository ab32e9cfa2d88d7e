/*
 * Sets up the shared swatch-and-slider page for a text outline, with the slider standing for the
 * outline width. The base page handles the choice of colour and the slider, and changes leave
 * through reportChange to the outlineChanged closure.
 */
#include <text/Style/TextOutlineSettingView.h>

#include <foundation/ColorUtilities.h>

namespace text {

namespace {

constexpr double kDefaultWidth = 0.5;

SwatchSliderPage::Look outlineLook() {
    return {"edit_text_outline", foundation::ColorUtilities::gray81(), true, true, true};
}

} // namespace

TextOutlineSettingView::TextOutlineSettingView() : TextOutlineSettingView(std::nullopt, std::nullopt) {}

TextOutlineSettingView::TextOutlineSettingView(const gfx::Rect& frame)
    : SwatchSliderPage(outlineLook(), frame, kDefaultWidth) {}

// A missing width falls back to 0.5, but a given 0 is kept, because value_or replaces only an
// absent value.
TextOutlineSettingView::TextOutlineSettingView(std::optional<panels::ColorModel> color,
                                               std::optional<double> width)
    : SwatchSliderPage(outlineLook(), std::move(color), width.value_or(kDefaultWidth)) {}

void TextOutlineSettingView::initialize() {
    SwatchSliderPage::initialize();
    // The creator sets outlineChanged afterwards: this reports nothing.
    selectColor(selectedColor());
}

void TextOutlineSettingView::reportChange(const std::optional<panels::ColorModel>& color, double width) {
    if (outlineChanged)
        outlineChanged(color, width);
}

} // namespace text
