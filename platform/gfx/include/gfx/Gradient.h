#pragma once

#include <gfx/Color.h>

#include <vector>

namespace gfx {

// Colour stops for linear and radial gradients. Without locations the colours are spread evenly
// from 0 to 1; with locations, each colour sits at its location (missing ones are dropped).
class Gradient {
public:
    struct Stop {
        double location{0};
        Color color;
    };

    Gradient(std::vector<Color> colors, std::vector<double> locations = {});

    const std::vector<Stop>& stops() const { return m_stops; }

private:
    std::vector<Stop> m_stops;
};

} // namespace gfx
