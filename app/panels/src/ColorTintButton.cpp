/*
 * Shows a colour as an inset fill inside a button and marks selection with a ring. initialize()
 * has to run first, since layout and selection both use the fill view it creates.
 */
#include <panels/ColorTintButton.h>

#include <foundation/ColorUtilities.h>

#include <ui/Layer.h>

namespace panels {

namespace {

constexpr double kFillCornerRadius = 2;

} // namespace

void ColorTintButton::initialize() {
    ui::Button::initialize();
    m_colorView = ui::make<ui::View>();
    m_colorView->layer()->setCornerRadius(kFillCornerRadius);
    // Lets touches pass through the fill to the button.
    m_colorView->setUserInteractionEnabled(false);
    insertSubview(m_colorView, 0);
}

void ColorTintButton::layoutSubviews() {
    ui::Button::layoutSubviews();
    sendSubviewToBack(*m_colorView);
    const gfx::Size size = bounds().size;
    m_colorView->setFrame(
        {kFillInset, kFillInset, size.width - 2 * kFillInset, size.height - 2 * kFillInset});
}

void ColorTintButton::setSelected(bool selected) {
    ui::Button::setSelected(selected);
    // When selected, the clear background leaves a gap between ring and fill; otherwise it takes
    // the fill's colour, so the colour reaches the button's edge.
    setBackgroundColor(selected ? std::optional<gfx::Color>(gfx::Color::clear())
                                : m_colorView->backgroundColor());
    layer()->setBorderWidth(selected ? kRingWidth : 0);
    layer()->setBorderColor(
        selected ? foundation::ColorUtilities::mainColor().resolved(traitCollection().userInterfaceStyle)
                 : gfx::Color::clear());
}

} // namespace panels
