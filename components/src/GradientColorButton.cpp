/*
 * Draws a button over a two-colour gradient held in a sublayer. Colour and point setters store
 * their value, then push the whole set to the layer through setupGradientLayer(); layout keeps
 * that layer at the button's size.
 */
#include <components/GradientColorButton.h>

#include <ui/GradientLayer.h>
#include <ui/ImageView.h>

// Must run before any gradient setter, since they use the layer without a null check.
void GradientColorButton::initialize() {
    ui::Button::initialize();
    m_gradientLayer = ui::make<ui::GradientLayer>();
    // Below the button's own parts (background, image, title).
    layer()->insertSublayer(m_gradientLayer, 0);
}

void GradientColorButton::setStartColor(gfx::Color color) {
    m_startColor = std::move(color);
    setupGradientLayer();
}

void GradientColorButton::setEndColor(gfx::Color color) {
    m_endColor = std::move(color);
    setupGradientLayer();
}

void GradientColorButton::setStartPoint(gfx::Point point) {
    m_startPoint = point;
    setupGradientLayer();
}

void GradientColorButton::setEndPoint(gfx::Point point) {
    m_endPoint = point;
    setupGradientLayer();
}

double GradientColorButton::cornerRadius() const {
    return layer()->cornerRadius();
}

void GradientColorButton::setCornerRadius(double radius) {
    layer()->setCornerRadius(radius);
    setClipsToBounds(true);
}

// The members keep the unresolved colours, so a later style change can resolve them afresh; the
// layer receives only the result for the current style.
void GradientColorButton::setupGradientLayer() {
    const auto style = traitCollection().userInterfaceStyle;
    m_gradientLayer->setStartPoint(m_startPoint);
    m_gradientLayer->setEndPoint(m_endPoint);
    m_gradientLayer->setLocations({0, 1});
    m_gradientLayer->setColors({m_startColor.resolved(style), m_endColor.resolved(style)});
}

void GradientColorButton::layoutSubviews() {
    ui::Button::layoutSubviews();
    m_gradientLayer->setFrame(bounds());
    // Keeps the image above the button's other subviews after the base class has laid them out.
    if (const auto& image = imageView())
        bringSubviewToFront(*image);
}

void GradientColorButton::traitCollectionDidChange(const ui::TraitCollection& previous) {
    ui::Button::traitCollectionDidChange(previous);
    setupGradientLayer();
}
