/*
 * Paints a linear gradient clipped to the layer's bounds or rounded corners. The setters store
 * their values and request a new composite; drawing resolves them against the bounds in the given
 * layer state.
 */
#include <ui/GradientLayer.h>

#include <gfx/Context.h>
#include <gfx/Gradient.h>

namespace ui {

void GradientLayer::setColors(std::vector<gfx::Color> colors) {
    m_colors = std::move(colors);
    setNeedsComposite();
}

void GradientLayer::setLocations(std::vector<double> locations) {
    m_locations = std::move(locations);
    setNeedsComposite();
}

void GradientLayer::setStartPoint(gfx::Point point) {
    m_startPoint = point;
    setNeedsComposite();
}

void GradientLayer::setEndPoint(gfx::Point point) {
    m_endPoint = point;
    setNeedsComposite();
}

void GradientLayer::drawOwnContent(gfx::Context& context, const LayerState& state) const {
    if (m_colors.empty())
        return;
    const gfx::Rect& b = state.bounds;
    auto unit = [&](gfx::Point p) {
        // Points are fractions of the bounds: (0.5, 1) in a 200 by 100 layer at (10, 0) becomes
        // (110, 100).
        return gfx::Point{b.origin.x + p.x * b.size.width, b.origin.y + p.y * b.size.height};
    };
    std::vector<gfx::Color> colors = m_colors;
    // A single colour is doubled to give the gradient two ends.
    if (colors.size() == 1)
        colors.push_back(colors.front());
    // Locations count only when they match the colours one to one, after that doubling; otherwise
    // none are passed.
    std::vector<double> locations = m_locations.size() == colors.size() ? m_locations : std::vector<double>{};
    context.save();
    if (state.cornerRadius > 0)
        context.clip(gfx::Path::roundedRect(b, state.cornerRadius));
    else
        context.clip(b);
    context.drawLinearGradient(gfx::Gradient(colors, locations), unit(m_startPoint), unit(m_endPoint),
                               {true, true});
    context.restore();
}

} // namespace ui
