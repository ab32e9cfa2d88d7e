/*
 * Dims a view outside a centred crop rectangle and draws the rectangle's border and a grid of
 * thirds, which starts hidden. setAspect works out the rectangle from the bounds, and the mask,
 * border and grid paths all derive from it, so layoutSubviews calls it again with the stored
 * ratio. The layers must exist before either runs, which initialize sees to.
 */
#include <ai/background/AIBackgroundResizeMaskView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ScreenMetrics.h>

#include <ui/Layer.h>
#include <ui/ShapeLayer.h>
#include <ui/Transaction.h>

#include <gfx/Color.h>
#include <gfx/Path.h>

namespace ai {

void AIBackgroundResizeMaskView::initialize() {
    ui::View::initialize();
    setupLayers();
}

void AIBackgroundResizeMaskView::setupLayers() {
    setBackgroundColor(gfx::Color::clear());
    m_backgroundLayer = ui::make<ui::Layer>();
    m_backgroundLayer->setBackgroundColor(gfx::Color::black().withAlphaComponent(kDimming));
    layer()->addSublayer(m_backgroundLayer);
    m_maskLayer = ui::make<ui::ShapeLayer>();
    // A mask works by its opacity, so the dimming shows where this layer's path is filled and
    // vanishes in the hole.
    m_maskLayer->setFillColor(gfx::Color::white());
    m_maskLayer->setFillRule(gfx::FillRule::NonZero);
    m_backgroundLayer->setMask(m_maskLayer);

    m_gridLayer = ui::make<ui::ShapeLayer>();
    m_gridLayer->setHidden(true);
    m_gridLayer->setFillColor(gfx::Color::clear());
    m_gridLayer->setStrokeColor(gfx::Color::white());
    // One device pixel: at a screen scale of 3 the line is a third of a point wide.
    m_gridLayer->setLineWidth(1 / foundation::screenScale());
    m_gridLayer->setShadowColor(gfx::Color::black());
    m_gridLayer->setShadowOffset({0, 0});
    m_gridLayer->setShadowRadius(1);
    m_gridLayer->setShadowOpacity(0.3);
    layer()->addSublayer(m_gridLayer);

    m_lineLayer = ui::make<ui::ShapeLayer>();
    m_lineLayer->setStrokeColor(foundation::ColorUtilities::mainColor());
    m_lineLayer->setFillColor(gfx::Color::clear());
    m_lineLayer->setLineWidth(kBorderWidth);
    layer()->addSublayer(m_lineLayer);
}

void AIBackgroundResizeMaskView::layoutSubviews() {
    ui::View::layoutSubviews();
    // Layers animate frame and path changes by default; without this the dimming would trail
    // behind the view as it resizes.
    ui::Transaction::withoutActions([this] {
        const gfx::Rect frame{0, 0, bounds().width(), bounds().height()};
        m_backgroundLayer->setFrame(frame);
        m_maskLayer->setFrame(frame);
        m_gridLayer->setFrame(frame);
        m_lineLayer->setFrame(frame);
        setAspect(m_aspect);
    });
}

void AIBackgroundResizeMaskView::setAspect(double aspect) {
    m_aspect = aspect;
    const double width = bounds().width();
    const double height = bounds().height();
    double cropWidth = 0;
    double cropHeight = 0;
    // Compares the ratio with that of the bounds to find the limiting side. That side loses the
    // inset at both ends, and the other follows from the ratio. With no inset, bounds of 300 by
    // 400 and a ratio of 1.5 give 300 by 200, while a ratio of 0.5 gives 200 by 400. The height
    // check guards the division.
    if (height > 0 && aspect > width / height) {
        cropWidth = width - 2 * m_contentInset;
        cropHeight = cropWidth / aspect;
    } else {
        cropHeight = height - 2 * m_contentInset;
        cropWidth = cropHeight * aspect;
    }
    m_cropRect = {(width - cropWidth) / 2, (height - cropHeight) / 2, cropWidth, cropHeight};
    ui::Transaction::withoutActions([this] {
        updateMaskPath();
        updateGridPath();
    });
}

void AIBackgroundResizeMaskView::updateMaskPath() {
    // The crop rectangle traced the other way round cuts a hole into the dimming under the non-zero rule.
    gfx::Path path = gfx::Path::rect({0, 0, bounds().width(), bounds().height()});
    const gfx::Path hole = gfx::Path::rect(m_cropRect).reversed();
    path.addPath(hole);
    m_maskLayer->setPath(std::move(path));
    // The border strokes the crop rectangle alone; the mask's path would also outline the whole
    // view.
    m_lineLayer->setPath(gfx::Path::rect(m_cropRect));
}

void AIBackgroundResizeMaskView::updateGridPath() {
    const auto& crop = m_cropRect;
    gfx::Path path;
    // Two lines each way, at one and two thirds: a crop starting at x 30 and 300 wide gets
    // vertical lines at 130 and 230.
    for (int i = 1; i <= 2; ++i) {
        const double x = crop.minX() + crop.width() * i / 3;
        path.moveTo({x, crop.minY()});
        path.lineTo({x, crop.maxY()});
        const double y = crop.minY() + crop.height() * i / 3;
        path.moveTo({crop.minX(), y});
        path.lineTo({crop.maxX(), y});
    }
    m_gridLayer->setPath(std::move(path));
}

} // namespace ai
