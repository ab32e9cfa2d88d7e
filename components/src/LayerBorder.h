#pragma once

#include <ui/Layer.h>

#include <gfx/Color.h>

#include <optional>

// The optional border colour of the views and buttons that expose their layer's border: the layer always
// holds a colour, and a fully transparent one stands for "none".
inline std::optional<gfx::Color> layerBorderColor(const ui::Layer& layer) {
    const gfx::Color& color = layer.borderColor();
    if (color.alpha() == 0)
        return std::nullopt;
    return color;
}

// Layers hold resolved colours: a dynamic colour is resolved for `style` now.
inline void setLayerBorderColor(ui::Layer& layer, const std::optional<gfx::Color>& color,
                                gfx::UserInterfaceStyle style) {
    layer.setBorderColor(color ? color->resolved(style) : gfx::Color::clear());
}
