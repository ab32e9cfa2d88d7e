/*
 * Finds the colour a view shows at one point by rendering that single pixel of its layer, at the
 * window's scale or at 1 without a window.
 */
#include <ui/ColorAt.h>

#include <ui/View.h>
#include <ui/Window.h>

#include "LayerRenderer.h"

#include <core/RunLoop.h>

#include <algorithm>

namespace ui {

std::optional<gfx::Color> colorAt(View& view, gfx::Point point) {
    if (!view.bounds().standardized().contains(point))
        return std::nullopt;
    const Window* window = view.window();
    const double scale = window ? window->scale() : 1.0;
    const auto pixel = LayerRenderer::renderPixel(*view.layer(), point, scale, core::RunLoop::main().now());
    if (pixel[3] == 0)
        return gfx::Color::clear();
    // Premultiplied bytes B, G, R, A back to straight components.
    const double alpha = pixel[3] / 255.0;
    // Alpha byte 128 and colour byte 64 give 64 / 128 = 0.5; min caps results above 1.
    const auto straight = [&](std::uint8_t value) { return std::min(1.0, value / 255.0 / alpha); };
    return gfx::Color::rgb(straight(pixel[2]), straight(pixel[1]), straight(pixel[0]), alpha);
}

} // namespace ui
