#include <text/Style/TextColorSettingView.h>

#include <foundation/ColorUtilities.h>

namespace text {

namespace {

SwatchSliderPage::Look textColorLook() {
    using foundation::ColorUtilities::dynamic;
    return {"edit_text_alpha",
            dynamic(foundation::ColorUtilities::gray38(), foundation::ColorUtilities::gray81()), false,
            false};
}

} // namespace

TextColorSettingView::TextColorSettingView() : TextColorSettingView(std::nullopt, std::nullopt) {}

TextColorSettingView::TextColorSettingView(const gfx::Rect& frame)
    : SwatchSliderPage(textColorLook(), frame, 1.0) {}

TextColorSettingView::TextColorSettingView(std::optional<panels::ColorModel> color,
                                           std::optional<double> opacity)
    : SwatchSliderPage(textColorLook(), std::move(color), 1.0), m_givenOpacity(opacity) {}

void TextColorSettingView::initialize() {
    SwatchSliderPage::initialize();
    // Until a colour is chosen or an opacity given, the slider rests at 0 with no read-out (while the
    // remembered opacity is 1).
    if (m_givenOpacity)
        setSliderValue(*m_givenOpacity);
}

void TextColorSettingView::reportChange(const std::optional<panels::ColorModel>& color, double opacity) {
    if (colorChanged)
        colorChanged(color, opacity);
}

} // namespace text
