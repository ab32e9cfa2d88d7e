/*
 * Draws a spinner as an open arc on one shape layer and turns that layer, not the view. The path
 * is rebuilt from the bounds at each layout, while startAnimation adds the rotation separately, so
 * resizing does not restart the spin.
 */
#include <help/CircleLoadingView.h>

#include <foundation/ColorUtilities.h>

#include <ui/BasicAnimation.h>
#include <ui/ShapeLayer.h>

#include <gfx/LineStyle.h>
#include <gfx/Path.h>

#include <algorithm>
#include <numbers>

namespace help {

namespace {

constexpr double kLineWidth = 5;
// 1.8π is 324°, which leaves a 36° gap in the ring; without a gap the rotation could not be seen.
constexpr double kArcEnd = 1.8 * std::numbers::pi;

} // namespace

void CircleLoadingView::initialize() {
    View::initialize();
    // The layer has to exist before setupUI, which writes its path and colours.
    m_shapeLayer = ui::make<ui::ShapeLayer>();
    setupUI();
}

void CircleLoadingView::setupUI() {
    updatePath();
    // A layer takes a fixed colour, so the dynamic main colour is resolved for the current
    // appearance first.
    m_shapeLayer->setStrokeColor(
        foundation::ColorUtilities::mainColor().resolved(traitCollection().userInterfaceStyle));
    m_shapeLayer->setFillColor(gfx::Color::clear());
    m_shapeLayer->setLineWidth(kLineWidth);
    m_shapeLayer->setLineCap(gfx::LineCap::Round);
    layer()->addSublayer(m_shapeLayer);
}

void CircleLoadingView::layoutSubviews() {
    View::layoutSubviews();
    m_shapeLayer->setFrame(bounds());
    updatePath();
}

void CircleLoadingView::updatePath() {
    gfx::Rect area = bounds();
    gfx::Path path;
    // The shorter side sets the radius, so the arc stays circular: a 40 × 60 view gives radius 20
    // around (20, 30).
    path.addArc({area.origin.x + area.size.width / 2, area.origin.y + area.size.height / 2},
                std::min(area.size.width, area.size.height) / 2, 0, kArcEnd, true);
    m_shapeLayer->setPath(std::move(path));
}

void CircleLoadingView::startAnimation() {
    // A second call while the spinner turns leaves the running animation alone instead of
    // restarting it.
    if (m_shapeLayer->animation(rotationAnimationKey))
        return;
    ui::BasicAnimation rotation("transform.rotation");
    rotation.setToValue(2 * std::numbers::pi);
    rotation.setDuration(1);
    // Each turn starts where the last one ended, so the spinner turns on without a jump.
    rotation.setCumulative(true);
    rotation.setRepeatCount(ui::Animation::infinity);
    m_shapeLayer->addAnimation(rotation, rotationAnimationKey);
}

} // namespace help
