/*
 * Shows a picked colour as a ring with a small white cross at its centre. initialize creates the
 * two shape layers, which setColor and layoutSubviews then use, so it has to run first. setColor
 * changes only the ring's fill, while layoutSubviews rebuilds both paths from the current bounds.
 */
#include <foundation/ColorPickerIndicator.h>

#include <foundation/ColorUtilities.h>

#include <ui/ShapeLayer.h>
#include <ui/Transaction.h>

#include <gfx/Path.h>

#include <numbers>

namespace foundation {

namespace {

constexpr double kRingWidth = 14;
constexpr double kCrossGap = 1;
constexpr double kCrossEnd = 4;

} // namespace

void ColorPickerIndicator::initialize() {
    ui::View::initialize();
    setupUI();
}

void ColorPickerIndicator::setupUI() {
    // Touches pass through to whatever lies under the indicator.
    setUserInteractionEnabled(false);

    m_shaperLayer = ui::make<ui::ShapeLayer>();
    m_shaperLayer->setFillColor(gfx::Color::black());
    m_shaperLayer->setLineWidth(1);
    m_shaperLayer->setStrokeColor(ColorUtilities::gray60());
    layer()->addSublayer(m_shaperLayer);

    m_centerLayer = ui::make<ui::ShapeLayer>();
    m_centerLayer->setLineWidth(2);
    m_centerLayer->setStrokeColor(gfx::Color::white());
    layer()->addSublayer(m_centerLayer);
}

void ColorPickerIndicator::setColor(std::optional<gfx::Color> color) {
    m_color = std::move(color);
    // Without this the layer would animate the fill, and the ring would lag behind a colour that
    // changes quickly.
    ui::Transaction::withoutActions([this] {
        m_shaperLayer->setFillColor(m_color ? m_color->resolved(traitCollection().userInterfaceStyle)
                                            : gfx::Color::clear());
    });
}

void ColorPickerIndicator::layoutSubviews() {
    ui::View::layoutSubviews();
    const double w = bounds().size.width;
    const double h = bounds().size.height;
    const gfx::Point c{w / 2, h / 2};
    constexpr double kTurn = 2 * std::numbers::pi;
    m_shaperLayer->setFrame(bounds());
    m_centerLayer->setFrame(bounds());

    // Two circles running opposite ways: the non-zero fill leaves the inner disc empty.
    gfx::Path ring;
    ring.addArc(c, w / 2 - kRingWidth, 0, kTurn, false);
    // Starts a new subpath; otherwise a line would join the inner circle to the outer one.
    ring.moveTo({w, h / 2});
    ring.addArc(c, w / 2, 0, kTurn, true);
    m_shaperLayer->setPath(ring);

    gfx::Path cross;
    auto arm = [&](double dx, double dy) {
        // Each arm runs from 1 to 4 points off the centre, which leaves the middle pixel area
        // open.
        cross.moveTo({c.x + dx * kCrossGap, c.y + dy * kCrossGap});
        cross.lineTo({c.x + dx * kCrossEnd, c.y + dy * kCrossEnd});
    };
    arm(-1, 0);
    arm(1, 0);
    arm(0, -1);
    arm(0, 1);
    m_centerLayer->setPath(cross);
}

} // namespace foundation
