#pragma once

#include <panels/ColorModel.h>

#include <ui/View.h>

#include <gfx/Size.h>

#include <functional>
#include <memory>
#include <optional>

namespace ui {
class ScrollView;
}

namespace foundation {
class SliderWithTypeView;
}

namespace text {

class ColorsView;

// The shadow page of the style panel: a swatch row that starts with the no-colour cell over four
// sliders in two columns (opacity, blur, horizontal and vertical offset). The sliders take touches only
// while there is a colour; every change reports the whole shadow. Create with
// ui::make<TextShadowSettingView>(...); main thread only.
class TextShadowSettingView : public ui::View {
public:
    // The whole shadow: the colour (nothing for none), opacity, blur and offset (width horizontal, height
    // vertical), as the sliders hold them.
    using ShadowChanged = std::function<void(const std::optional<panels::ColorModel>& color, double alpha,
                                             double blur, gfx::Size offset)>;

    // No colour, and the sliders at opacity 1, blur 0.5 and offset (0.1, 0.1).
    TextShadowSettingView();
    explicit TextShadowSettingView(const gfx::Rect& frame);
    // Values not given take those above; the two offsets come together.
    TextShadowSettingView(std::optional<panels::ColorModel> color, std::optional<double> alpha,
                          std::optional<double> blur, std::optional<gfx::Size> offset);

    // Asked by the swatch row before a swatch is chosen; unset allows.
    std::function<bool()> canSelected;
    ShadowChanged shadowChanged;

    const std::optional<panels::ColorModel>& selectedColor() const { return m_selectedColor; }

    // A preset's shadow: shows the colour in the swatch row (without a report from it), moves the sliders
    // given a value (both offsets with an offset), then brings the sliders into the colour's state and
    // reports.
    void updateShadow(std::optional<panels::ColorModel> color, std::optional<double> alpha,
                      std::optional<double> blur, std::optional<gfx::Size> offset);

    // The sliders' value-changed actions; each reports.
    void handleColorAlphaChanged();
    void handleBlurChanged();
    void handleOffsetChanged();

    const std::shared_ptr<ColorsView>& colorsView() const { return m_colorsView; }
    const std::shared_ptr<foundation::SliderWithTypeView>& alphaSettingView() const {
        return m_alphaSettingView;
    }
    const std::shared_ptr<foundation::SliderWithTypeView>& blurSettingView() const {
        return m_blurSettingView;
    }
    const std::shared_ptr<foundation::SliderWithTypeView>& offsetXSettingView() const {
        return m_offsetXSettingView;
    }
    const std::shared_ptr<foundation::SliderWithTypeView>& offsetYSettingView() const {
        return m_offsetYSettingView;
    }
    const std::shared_ptr<ui::ScrollView>& scrollView() const { return m_scrollView; }

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    // The sliders take touches only with a colour; then reports.
    void updateSliderState();
    void reportShadow();

    std::optional<panels::ColorModel> m_selectedColor;
    double m_initialAlpha{1.0};
    double m_initialBlur{0.5};
    gfx::Size m_initialOffset{0.1, 0.1};
    std::shared_ptr<ColorsView> m_colorsView;
    std::shared_ptr<foundation::SliderWithTypeView> m_alphaSettingView;
    std::shared_ptr<foundation::SliderWithTypeView> m_blurSettingView;
    std::shared_ptr<foundation::SliderWithTypeView> m_offsetXSettingView;
    std::shared_ptr<foundation::SliderWithTypeView> m_offsetYSettingView;
    std::shared_ptr<ui::ScrollView> m_scrollView;
};

} // namespace text
