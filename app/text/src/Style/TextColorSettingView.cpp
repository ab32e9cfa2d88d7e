#include <text/Style/TextColorSettingView.h>

#include <text/Style/ColorsView.h>

#include "SliderRow.h"

#include <foundation/ColorUtilities.h>
#include <foundation/EditSlider.h>

#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/ScrollView.h>

namespace text {

namespace {

constexpr double kSwatchRowHeight = 48;
constexpr double kContentBottomGap = 8;

} // namespace

TextColorSettingView::TextColorSettingView() = default;

TextColorSettingView::TextColorSettingView(const gfx::Rect& frame) : ui::View(frame) {}

TextColorSettingView::TextColorSettingView(std::optional<panels::ColorModel> color,
                                           std::optional<double> opacity)
    : m_selectedColor(std::move(color)), m_givenOpacity(opacity) {}

void TextColorSettingView::initialize() {
    ui::View::initialize();
    m_scrollView = ui::make<ui::ScrollView>();
    m_scrollView->setShowsVerticalScrollIndicator(false);
    addSubview(m_scrollView);

    const SliderRow row = SliderRow::make(
        "edit_text_alpha", foundation::ColorUtilities::dynamic(foundation::ColorUtilities::gray38(),
                                                               foundation::ColorUtilities::gray81()));
    m_typeImageView = row.icon;
    m_sliderView = row.slider;
    m_valueLabel = row.label;
    m_sliderView->addTarget(*this, &TextColorSettingView::sliderValueChanged, ui::ControlEvent::ValueChanged);
    m_scrollView->addSubview(m_typeImageView);
    m_scrollView->addSubview(m_sliderView);
    m_scrollView->addSubview(m_valueLabel);

    m_colorsView = ui::make<ColorsView>(m_selectedColor, false);
    m_colorsView->canSelected = [weak = weakAs<TextColorSettingView>()] {
        auto self = weak.lock();
        return !self || !self->canSelected || self->canSelected();
    };
    m_colorsView->hasSelectedColor = [weak = weakAs<TextColorSettingView>()](const auto& color) {
        if (auto self = weak.lock())
            self->updateColor(color);
    };
    m_scrollView->addSubview(m_colorsView);

    // Until a colour is chosen or an opacity given, the slider rests at 0 with no read-out (while the
    // remembered opacity is 1).
    if (m_givenOpacity)
        setSliderValue(*m_givenOpacity);
}

void TextColorSettingView::setSliderValue(double value) {
    m_sliderValue = value;
    m_sliderView->setValue(static_cast<float>(value));
    SliderRow{m_typeImageView, m_sliderView, m_valueLabel}.writeReadout();
}

void TextColorSettingView::updateColor(std::optional<panels::ColorModel> color) {
    m_selectedColor = std::move(color);
    const SliderRow row{m_typeImageView, m_sliderView, m_valueLabel};
    row.showEnabled(m_selectedColor.has_value());
    m_sliderView->setValue(m_selectedColor ? static_cast<float>(m_sliderValue) : 0.0f);
    row.writeReadout();
    if (m_selectedColor)
        report();
}

void TextColorSettingView::sliderValueChanged() {
    m_sliderValue = m_sliderView->value();
    SliderRow{m_typeImageView, m_sliderView, m_valueLabel}.writeReadout();
    if (m_selectedColor)
        report();
}

void TextColorSettingView::report() {
    if (!colorChanged)
        return;
    auto self = sharedAs<TextColorSettingView>();
    colorChanged(m_selectedColor, double(m_sliderView->value()));
}

void TextColorSettingView::layoutSubviews() {
    ui::View::layoutSubviews();
    const gfx::Rect b = bounds();
    m_scrollView->setFrame(b);
    m_colorsView->setFrame({0, 0, b.size.width, kSwatchRowHeight});
    const double iconBottom = SliderRow{m_typeImageView, m_sliderView, m_valueLabel}.layout(
        m_colorsView->frame().maxY(), b.size.width);
    m_scrollView->setContentSize({b.size.width, iconBottom + kContentBottomGap});
}

} // namespace text
