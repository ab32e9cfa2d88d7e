#include <text/Style/TextOutlineSettingView.h>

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

TextOutlineSettingView::TextOutlineSettingView() = default;

TextOutlineSettingView::TextOutlineSettingView(const gfx::Rect& frame) : ui::View(frame) {}

TextOutlineSettingView::TextOutlineSettingView(std::optional<panels::ColorModel> color,
                                               std::optional<double> width)
    : m_selectedColor(std::move(color)), m_sliderValue(width.value_or(0.5)) {}

void TextOutlineSettingView::initialize() {
    ui::View::initialize();
    m_scrollView = ui::make<ui::ScrollView>();
    m_scrollView->setShowsVerticalScrollIndicator(false);
    addSubview(m_scrollView);

    m_colorsView = ui::make<ColorsView>(m_selectedColor, true);
    m_colorsView->canSelected = [weak = weakAs<TextOutlineSettingView>()] {
        auto self = weak.lock();
        return !self || !self->canSelected || self->canSelected();
    };
    m_colorsView->hasSelectedColor = [weak = weakAs<TextOutlineSettingView>()](const auto& color) {
        if (auto self = weak.lock())
            self->updateOutline(color);
    };
    m_scrollView->addSubview(m_colorsView);

    const SliderRow row = SliderRow::make("edit_text_outline", foundation::ColorUtilities::gray81());
    m_typeImageView = row.icon;
    m_sliderView = row.slider;
    m_valueLabel = row.label;
    m_sliderView->addTarget(*this, &TextOutlineSettingView::sliderValueChanged,
                            ui::ControlEvent::ValueChanged);
    m_scrollView->addSubview(m_typeImageView);
    m_scrollView->addSubview(m_sliderView);
    m_scrollView->addSubview(m_valueLabel);

    // The creator sets outlineChanged afterwards: this reports nothing.
    updateOutline(m_selectedColor);
}

void TextOutlineSettingView::setSliderValue(double value) {
    m_sliderValue = value;
    m_sliderView->setValue(static_cast<float>(value));
    SliderRow{m_typeImageView, m_sliderView, m_valueLabel}.writeReadout();
}

void TextOutlineSettingView::updateOutline(std::optional<panels::ColorModel> color) {
    m_selectedColor = std::move(color);
    const SliderRow row{m_typeImageView, m_sliderView, m_valueLabel};
    row.showEnabled(m_selectedColor.has_value());
    m_sliderView->setValue(m_selectedColor ? static_cast<float>(m_sliderValue) : 0.0f);
    row.writeReadout();
    report();
}

void TextOutlineSettingView::sliderValueChanged() {
    SliderRow{m_typeImageView, m_sliderView, m_valueLabel}.writeReadout();
    m_sliderValue = m_sliderView->value();
    report();
}

void TextOutlineSettingView::report() {
    if (!outlineChanged)
        return;
    auto self = sharedAs<TextOutlineSettingView>();
    outlineChanged(m_selectedColor, double(m_sliderView->value()));
}

void TextOutlineSettingView::layoutSubviews() {
    ui::View::layoutSubviews();
    const gfx::Rect b = bounds();
    m_scrollView->setFrame(b);
    m_colorsView->setFrame({0, 0, b.size.width, kSwatchRowHeight});
    const double iconBottom = SliderRow{m_typeImageView, m_sliderView, m_valueLabel}.layout(
        m_colorsView->frame().maxY(), b.size.width);
    m_scrollView->setContentSize({b.size.width, iconBottom + kContentBottomGap});
}

} // namespace text
