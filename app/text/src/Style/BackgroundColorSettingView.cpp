#include <text/Style/BackgroundColorSettingView.h>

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

BackgroundColorSettingView::BackgroundColorSettingView() = default;

BackgroundColorSettingView::BackgroundColorSettingView(const gfx::Rect& frame) : ui::View(frame) {}

BackgroundColorSettingView::BackgroundColorSettingView(std::optional<panels::ColorModel> color,
                                                       std::optional<double> opacity)
    : m_selectedColor(std::move(color)), m_sliderValue(static_cast<float>(opacity.value_or(1.0))) {}

void BackgroundColorSettingView::initialize() {
    ui::View::initialize();
    m_scrollView = ui::make<ui::ScrollView>();
    m_scrollView->setShowsVerticalScrollIndicator(false);
    addSubview(m_scrollView);

    // Unlike the text colour page, the track stays the light grey in the dark style too.
    const SliderRow row = SliderRow::make("edit_text_alpha", foundation::ColorUtilities::gray81());
    m_typeImageView = row.icon;
    m_sliderView = row.slider;
    m_valueLabel = row.label;
    m_sliderView->addTarget(*this, &BackgroundColorSettingView::sliderValueChanged,
                            ui::ControlEvent::ValueChanged);
    m_scrollView->addSubview(m_typeImageView);
    m_scrollView->addSubview(m_sliderView);
    m_scrollView->addSubview(m_valueLabel);

    m_colorsView = ui::make<ColorsView>(m_selectedColor, true);
    m_colorsView->canSelected = [weak = weakAs<BackgroundColorSettingView>()] {
        auto self = weak.lock();
        return !self || !self->canSelected || self->canSelected();
    };
    m_colorsView->hasSelectedColor = [weak = weakAs<BackgroundColorSettingView>()](const auto& color) {
        if (auto self = weak.lock())
            self->updateColor(color);
    };
    m_scrollView->addSubview(m_colorsView);

    // The creator sets colorChanged afterwards: this reports nothing.
    updateColor(m_selectedColor);
}

void BackgroundColorSettingView::setSliderValue(double value) {
    m_sliderValue = static_cast<float>(value);
    m_sliderView->setValue(m_sliderValue);
    SliderRow{m_typeImageView, m_sliderView, m_valueLabel}.writeReadout();
}

void BackgroundColorSettingView::updateColor(std::optional<panels::ColorModel> color) {
    m_selectedColor = std::move(color);
    const SliderRow row{m_typeImageView, m_sliderView, m_valueLabel};
    row.showEnabled(m_selectedColor.has_value());
    m_sliderView->setValue(m_selectedColor ? m_sliderValue : 0.0f);
    row.writeReadout();
    report();
}

void BackgroundColorSettingView::sliderValueChanged() {
    m_sliderValue = m_sliderView->value();
    SliderRow{m_typeImageView, m_sliderView, m_valueLabel}.writeReadout();
    report();
}

void BackgroundColorSettingView::report() {
    if (!colorChanged)
        return;
    auto self = sharedAs<BackgroundColorSettingView>();
    colorChanged(m_selectedColor, double(m_sliderView->value()));
}

void BackgroundColorSettingView::layoutSubviews() {
    ui::View::layoutSubviews();
    const gfx::Rect b = bounds();
    m_scrollView->setFrame(b);
    m_colorsView->setFrame({0, 0, b.size.width, kSwatchRowHeight});
    const double iconBottom = SliderRow{m_typeImageView, m_sliderView, m_valueLabel}.layout(
        m_colorsView->frame().maxY(), b.size.width);
    m_scrollView->setContentSize({b.size.width, iconBottom + kContentBottomGap});
}

} // namespace text
