/*
 * Draws guide lines while something is turned: short ticks at the four edges and a dashed cross
 * around the centre. Each call of updateAngle either shows both and returns the angle to snap to,
 * or clears both and returns nothing. The two shape layers are made in initialize, which must
 * therefore run before any other method here.
 */
#include <cutout/ReferenceLineView.h>

#include <foundation/ColorUtilities.h>

#include <media/Haptics.h>

#include <ui/ShapeLayer.h>

#include <gfx/Path.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace cutout {

namespace {

std::shared_ptr<ui::ShapeLayer> makeLineLayer() {
    auto layer = ui::make<ui::ShapeLayer>();
    layer->setFillColor(gfx::Color::clear());
    layer->setStrokeColor(foundation::ColorUtilities::mainColor().resolved(gfx::UserInterfaceStyle::Light));
    layer->setLineWidth(2);
    return layer;
}

void addSegment(gfx::Path& path, gfx::Point from, gfx::Point to) {
    path.moveTo(from);
    path.lineTo(to);
}

} // namespace

void ReferenceLineView::initialize() {
    ui::View::initialize();
    m_referenceLineLayer = makeLineLayer();
    m_angleLineLayer = makeLineLayer();
    m_angleLineLayer->setLineDashPattern({4, 4});
    layer()->addSublayer(m_referenceLineLayer);
    layer()->addSublayer(m_angleLineLayer);
}

void ReferenceLineView::layoutSubviews() {
    ui::View::layoutSubviews();
    m_referenceLineLayer->setFrame(bounds());
}

// The ticks lie on the horizontal and vertical through `point`, each tickLength long and starting
// m_padding in from its edge.
void ReferenceLineView::drawCentreLines(gfx::Point point) {
    const gfx::Size size = bounds().size;
    const auto& p = m_padding;
    gfx::Path path;
    addSegment(path, {p.left, point.y}, {p.left + tickLength, point.y});
    addSegment(path, {size.width - tickLength - p.right, point.y}, {size.width - p.right, point.y});
    addSegment(path, {point.x, p.top}, {point.x, p.top + tickLength});
    addSegment(path, {point.x, size.height - tickLength - p.bottom}, {point.x, size.height - p.bottom});
    m_referenceLineLayer->setPath(std::move(path));
}

std::optional<double> ReferenceLineView::updateAngle(double angle, gfx::Point center, gfx::Size size) {
    m_centerPoint = center;
    constexpr double quarter = std::numbers::pi / 2;
    const double nearest = std::trunc(angle / quarter) * quarter;
    // Written as a negated "less than" so that an angle that is not a number also ends here and
    // clears the lines.
    if (!(std::abs(angle - nearest) < snapWindow)) {
        clearLines();
        return std::nullopt;
    }
    m_showLine = true;
    // Half the length of a cross arm, 0.3 of the shorter side: a size of 200 × 100 gives 30, so
    // each line of the cross is 60 long.
    const double d = std::min(size.width, size.height) / 5 * 3 * 0.5;
    gfx::Path cross;
    addSegment(cross, {center.x, center.y - d}, {center.x, center.y + d});
    addSegment(cross, {center.x - d, center.y}, {center.x + d, center.y});
    m_angleLineLayer->setPath(std::move(cross));
    // One tap for each entry into the snap window: the flag stays false while the angle remains
    // inside, and clearLines sets it again on leaving.
    if (m_shouldPlay) {
        media::Haptics::shared()->playSystemSound(media::Haptics::tapSoundID);
        m_shouldPlay = false;
    }
    drawCentreLines(center);
    return nearest;
}

void ReferenceLineView::clearLines() {
    m_referenceLineLayer->setPath({});
    m_angleLineLayer->setPath({});
    m_shouldPlay = true;
    m_showLine = false;
}

} // namespace cutout
