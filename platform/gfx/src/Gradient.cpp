/*
 * Builds sorted gradient stops, spacing colours evenly when no locations are given: three get 0,
 * 0.5 and 1. Colours beyond the last given location are dropped.
 */
#include <gfx/Gradient.h>

#include <algorithm>

namespace gfx {

Gradient::Gradient(std::vector<Color> colors, std::vector<double> locations) {
    const std::size_t n = colors.size();
    for (std::size_t i = 0; i < n; ++i) {
        double location;
        if (locations.empty())
            location = n == 1 ? 0 : double(i) / double(n - 1);
        else if (i < locations.size())
            location = locations[i];
        else
            break;
        m_stops.push_back({std::clamp(location, 0.0, 1.0), std::move(colors[i])});
    }
    // Stable, so stops sharing a location keep their given order.
    std::stable_sort(m_stops.begin(), m_stops.end(),
                     [](const Stop& a, const Stop& b) { return a.location < b.location; });
}

} // namespace gfx
