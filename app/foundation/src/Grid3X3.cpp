/*
 * Draws two vertical and two horizontal lines that split the view into nine equal cells. The layer
 * is styled once at initialization, and its path is rebuilt from the bounds at each layout.
 */
#include <foundation/Grid3X3.h>

#include <foundation/ScreenMetrics.h>

#include <ui/ShapeLayer.h>

#include <gfx/Path.h>

namespace foundation {

void Grid3X3::initialize() {
    ui::View::initialize();
    setupUI();
}

void Grid3X3::setupUI() {
    m_gridLayer = ui::make<ui::ShapeLayer>();
    m_gridLayer->setStrokeColor(gfx::Color::white());
    // One device pixel: 1/3 point at a screen scale of 3.
    m_gridLayer->setLineWidth(1 / screenScale());
    m_gridLayer->setShadowColor(gfx::Color::black());
    m_gridLayer->setShadowOffset({0, 0});
    m_gridLayer->setShadowRadius(1);
    m_gridLayer->setShadowOpacity(0.3);
    layer()->addSublayer(m_gridLayer);
}

void Grid3X3::layoutSubviews() {
    ui::View::layoutSubviews();
    const double w = bounds().size.width;
    const double h = bounds().size.height;
    m_gridLayer->setFrame(bounds());
    gfx::Path grid;
    // A width of 300 gives lines at 100 and 200.
    for (double x : {w / 3, 2 * w / 3}) {
        grid.moveTo({x, 0});
        grid.lineTo({x, h});
    }
    for (double y : {h / 3, 2 * h / 3}) {
        grid.moveTo({0, y});
        grid.lineTo({w, y});
    }
    m_gridLayer->setPath(grid);
}

} // namespace foundation
