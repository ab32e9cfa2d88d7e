/*
 * Draws a vertical fade, from clear at the top to mostly opaque black at the bottom.
 */
#include <foundation/GradientView.h>

#include <ui/GradientLayer.h>

namespace foundation {

void GradientView::initialize() {
    ui::View::initialize();
    setupUI();
}

void GradientView::setupUI() {
    m_gradientLayer = ui::make<ui::GradientLayer>();
    m_gradientLayer->setStartPoint({0.5, 0});
    m_gradientLayer->setEndPoint({0.5, 1});
    m_gradientLayer->setColors({gfx::Color::grey(0, 0), gfx::Color::grey(0, 0.7)});
    // Index 0 keeps the gradient beneath the other sublayers.
    layer()->insertSublayer(m_gradientLayer, 0);
}

void GradientView::layoutSubviews() {
    ui::View::layoutSubviews();
    // The layer's frame is set again here so that it follows the view's size.
    m_gradientLayer->setFrame(bounds());
}

} // namespace foundation
