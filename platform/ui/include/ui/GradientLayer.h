#pragma once

#include <ui/Layer.h>

#include <gfx/Color.h>

#include <vector>

namespace ui {

// A layer filled with a linear gradient. Start and end points are in unit
// space of the bounds ((0,0) top-left, (1,1) bottom-right); without locations
// the colours are spread evenly. Colours are resolved colours.
class GradientLayer : public Layer {
public:
    const std::vector<gfx::Color>& colors() const { return m_colors; }
    void setColors(std::vector<gfx::Color> colors);
    const std::vector<double>& locations() const { return m_locations; }
    void setLocations(std::vector<double> locations);
    gfx::Point startPoint() const { return m_startPoint; }
    void setStartPoint(gfx::Point point);
    gfx::Point endPoint() const { return m_endPoint; }
    void setEndPoint(gfx::Point point);

protected:
    void drawOwnContent(gfx::Context& context, const LayerState& state) const override;
    bool hasOwnContent() const override { return true; }

private:
    std::vector<gfx::Color> m_colors;
    std::vector<double> m_locations;
    gfx::Point m_startPoint{0.5, 0};
    gfx::Point m_endPoint{0.5, 1};
};

} // namespace ui
