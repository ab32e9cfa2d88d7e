#pragma once

#include <ui/View.h>

#include <memory>

namespace ui {
class ShapeLayer;
}

namespace foundation {

// A rule-of-thirds grid: white lines one device pixel wide at the thirds of the bounds, with a soft
// shadow so they show on light pictures too. Main thread only.
class Grid3X3 : public ui::View {
public:
    using ui::View::View;

    const std::shared_ptr<ui::ShapeLayer>& gridLayer() const { return m_gridLayer; }

    // Builds the grid layer; runs once, on creation.
    virtual void setupUI();

protected:
    void initialize() override;
    void layoutSubviews() override;

private:
    std::shared_ptr<ui::ShapeLayer> m_gridLayer;
};

} // namespace foundation
