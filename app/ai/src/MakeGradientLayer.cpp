/*
 * Builds a vertical two-stop background gradient for a light or dark interface, and can recolour
 * an existing layer when the style changes.
 */
#include <ai/MakeGradientLayer.h>

#include <ui/GradientLayer.h>

namespace ai {

std::shared_ptr<ui::GradientLayer> makeGradientLayer(gfx::UserInterfaceStyle style) {
    auto layer = ui::make<ui::GradientLayer>();
    layer->setStartPoint({0.5, 0});
    layer->setEndPoint({0.5, 1});
    setGradientColors(*layer, style);
    return layer;
}

std::vector<gfx::Color> gradientColors(gfx::UserInterfaceStyle style) {
    // Both dark stops are equal, so dark mode shows a flat tone; any other style gets the light
    // pair.
    if (style == gfx::UserInterfaceStyle::Dark)
        return {gfx::Color::rgb(0.07, 0.07, 0.07), gfx::Color::rgb(0.07, 0.07, 0.07)};
    return {gfx::Color::rgb(1.0, 0.95, 0.98), gfx::Color::rgb(0.98, 0.98, 0.98)};
}

void setGradientColors(ui::GradientLayer& layer, gfx::UserInterfaceStyle style) {
    layer.setColors(gradientColors(style));
}

} // namespace ai
