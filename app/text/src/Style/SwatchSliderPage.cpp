/*
 * Joins a row of colour swatches to a slider and reports both as one change. A picked swatch goes
 * through selectColor and a slider move through sliderValueChanged; both update the views first
 * and end in report. m_sliderValue is kept apart from what the slider shows, so that it survives a
 * spell without a colour.
 */
#include <text/Style/SwatchSliderPage.h>

#include <text/Style/ColorsView.h>

#include "SliderRow.h"

#include <foundation/EditSlider.h>

#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/ScrollView.h>

namespace text {

namespace {

constexpr double kSwatchRowHeight = 48;
constexpr double kContentBottomGap = 8;

} // namespace

SwatchSliderPage::SwatchSliderPage(Look look, std::optional<panels::ColorModel> color, double sliderValue)
    : m_look(look), m_selectedColor(std::move(color)), m_sliderValue(sliderValue) {}

SwatchSliderPage::SwatchSliderPage(Look look, const gfx::Rect& frame, double sliderValue)
    : ui::View(frame), m_look(look), m_sliderValue(sliderValue) {}

void SwatchSliderPage::initialize() {
    ui::View::initialize();
    m_scrollView = ui::make<ui::ScrollView>();
    m_scrollView->setShowsVerticalScrollIndicator(false);
    addSubview(m_scrollView);

    m_colorsView = ui::make<ColorsView>(m_selectedColor, m_look.offersNone);
    // Weak captures, since the page owns the swatch view that stores these callbacks. A page that
    // is gone, or has no canSelected of its own, lets the choice through.
    m_colorsView->canSelected = [weak = weakAs<SwatchSliderPage>()] {
        auto self = weak.lock();
        return !self || !self->canSelected || self->canSelected();
    };
    m_colorsView->hasSelectedColor = [weak = weakAs<SwatchSliderPage>()](const auto& color) {
        if (auto self = weak.lock())
            self->selectColor(color);
    };
    // This only decides whether the swatches are added before or after the row; layoutSubviews
    // puts them above it on the screen either way.
    if (m_look.swatchesFirst)
        m_scrollView->addSubview(m_colorsView);

    const SliderRow row = SliderRow::make(m_look.iconName, m_look.maximumTrack);
    m_typeImageView = row.icon;
    m_sliderView = row.slider;
    m_valueLabel = row.label;
    m_sliderView->addTarget(*this, &SwatchSliderPage::sliderValueChanged, ui::ControlEvent::ValueChanged);
    m_scrollView->addSubview(m_typeImageView);
    m_scrollView->addSubview(m_sliderView);
    m_scrollView->addSubview(m_valueLabel);

    if (!m_look.swatchesFirst)
        m_scrollView->addSubview(m_colorsView);
}

// Sets the value without reporting it. Call it after initialize, which creates the slider and the
// label.
void SwatchSliderPage::setSliderValue(double value) {
    m_sliderValue = keptValue(value);
    m_sliderView->setValue(static_cast<float>(m_sliderValue));
    SliderRow{m_typeImageView, m_sliderView, m_valueLabel}.writeReadout();
}

void SwatchSliderPage::selectColor(std::optional<panels::ColorModel> color) {
    m_selectedColor = std::move(color);
    const SliderRow row{m_typeImageView, m_sliderView, m_valueLabel};
    row.showEnabled(m_selectedColor.has_value());
    // Without a colour the slider shows 0 but m_sliderValue stays, so going from 0.6 to no colour
    // and then to a new one brings back 0.6.
    m_sliderView->setValue(m_selectedColor ? static_cast<float>(m_sliderValue) : 0.0f);
    row.writeReadout();
    report();
}

void SwatchSliderPage::sliderValueChanged() {
    m_sliderValue = keptValue(m_sliderView->value());
    SliderRow{m_typeImageView, m_sliderView, m_valueLabel}.writeReadout();
    report();
}

void SwatchSliderPage::report() {
    // Some looks report a missing colour too; after selectColor has cleared it, the value sent
    // along is 0.
    if (!m_look.reportsWithoutColor && !m_selectedColor)
        return;
    // The creator's callback may let go of the page.
    auto self = sharedAs<SwatchSliderPage>();
    reportChange(m_selectedColor, double(m_sliderView->value()));
}

void SwatchSliderPage::layoutSubviews() {
    ui::View::layoutSubviews();
    const gfx::Rect b = bounds();
    m_scrollView->setFrame(b);
    m_colorsView->setFrame({0, 0, b.size.width, kSwatchRowHeight});
    const double iconBottom = SliderRow{m_typeImageView, m_sliderView, m_valueLabel}.layout(
        m_colorsView->frame().maxY(), b.size.width);
    // The height doesn't depend on the view: 48 for the swatches, 20 of gap, 24 for the icon and 8
    // below make 100.
    m_scrollView->setContentSize({b.size.width, iconBottom + kContentBottomGap});
}

} // namespace text
