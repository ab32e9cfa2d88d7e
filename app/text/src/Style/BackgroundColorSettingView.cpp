#include <text/Style/BackgroundColorSettingView.h>

#include <foundation/ColorUtilities.h>

namespace text {

namespace {

SwatchSliderPage::Look backgroundLook() {
    // Unlike the text colour page, the track stays the light grey in the dark style too.
    return {"edit_text_alpha", foundation::ColorUtilities::gray81()};
}

} // namespace

BackgroundColorSettingView::BackgroundColorSettingView()
    : BackgroundColorSettingView(std::nullopt, std::nullopt) {}

BackgroundColorSettingView::BackgroundColorSettingView(const gfx::Rect& frame)
    : SwatchSliderPage(backgroundLook(), frame, 1.0) {}

BackgroundColorSettingView::BackgroundColorSettingView(std::optional<panels::ColorModel> color,
                                                       std::optional<double> opacity)
    : SwatchSliderPage(backgroundLook(), std::move(color), static_cast<float>(opacity.value_or(1.0))) {}

void BackgroundColorSettingView::initialize() {
    SwatchSliderPage::initialize();
    // The creator sets colorChanged afterwards: this reports nothing.
    selectColor(selectedColor());
}

void BackgroundColorSettingView::reportChange(const std::optional<panels::ColorModel>& color,
                                              double opacity) {
    if (colorChanged)
        colorChanged(color, opacity);
}

} // namespace text
