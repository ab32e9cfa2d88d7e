/*
 * Draws a swatch cell from a stack of layers: two triangles or a gradient for the colours, an
 * image above them, and a shape on top for the border and selection ring. setup creates the stack
 * and must run before the setters, which write to those layers directly. Each setter stores its
 * flag and refreshes what depends on it, while new colors show only once applyColors runs. Updates
 * are wrapped in Transaction::withoutActions so that layer changes do not animate implicitly.
 */
#include <panels/BorderColorCell.h>

#include <panels/RoundedProgressPath.h>

#include <foundation/ColorUtilities.h>

#include <ui/GradientLayer.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/ShapeLayer.h>
#include <ui/Transaction.h>

#include <gfx/Path.h>

namespace panels {

namespace {

constexpr double kCornerRadius = 4;
constexpr double kDefaultBorderWidth = 1;
// The ring lies between these insets of the bounds.
constexpr double kRingOuterInset = 2;
constexpr double kRingInnerInset = 6;
constexpr double kRingRadius = 2;

// Moves all four sides inwards: a 40 by 40 rect inset by 6 becomes 28 by 28, with its origin
// shifted by 6 on both axes.
gfx::Rect inset(const gfx::Rect& rect, double by) {
    return {rect.origin.x + by, rect.origin.y + by, rect.size.width - 2 * by, rect.size.height - 2 * by};
}

} // namespace

void BorderColorCell::initialize() {
    ui::CollectionViewCell::initialize();
    setup();
}

// The order of adding is the stacking order, so the shape layer has to come last to paint its ring
// over the colours and the image.
void BorderColorCell::setup() {
    m_leftShapeLayer = ui::make<ui::ShapeLayer>();
    m_rightShapeLayer = ui::make<ui::ShapeLayer>();
    m_gradientLayer = ui::make<ui::GradientLayer>();
    for (const auto& part : std::initializer_list<std::shared_ptr<ui::Layer>>{
             m_leftShapeLayer, m_rightShapeLayer, m_gradientLayer}) {
        part->setCornerRadius(kCornerRadius);
        layer()->addSublayer(part);
    }
    m_imageView = ui::make<ui::ImageView>();
    addSubview(m_imageView);
    m_shapeLayer = ui::make<ui::ShapeLayer>();
    m_shapeLayer->setStrokeColor(gfx::Color::clear());
    m_shapeLayer->setFillColor(
        foundation::ColorUtilities::background5().resolved(traitCollection().userInterfaceStyle));
    m_shapeLayer->setLineCap(gfx::LineCap::Round);
    m_shapeLayer->setLineJoin(gfx::LineJoin::Round);
    layer()->addSublayer(m_shapeLayer);
    ui::Transaction::withoutActions([this] {
        updateDualLook();
        updateDefaultBorder();
    });
}

void BorderColorCell::setIsDual(bool dual) {
    m_isDual = dual;
    ui::Transaction::withoutActions([this] { updateDualLook(); });
}

void BorderColorCell::setShowDefaultBorder(bool show) {
    m_showDefaultBorder = show;
    ui::Transaction::withoutActions([this] {
        // The flag affects both the stroke and the outer contour of the path, so both are
        // refreshed.
        updateDefaultBorder();
        updateSelectionPath();
    });
}

void BorderColorCell::setHasSelected(bool selected) {
    m_hasSelected = selected;
    ui::Transaction::withoutActions([this] { updateSelectionPath(); });
}

void BorderColorCell::applyColors() {
    ui::Transaction::withoutActions([this] {
        // Missing or empty colours clear all three layers, so the cell does not keep showing
        // earlier ones.
        if (!colors || colors->empty()) {
            for (const auto& triangle : {m_leftShapeLayer, m_rightShapeLayer}) {
                triangle->setFillColor(gfx::Color::clear());
                triangle->setStrokeColor(gfx::Color::clear());
            }
            m_gradientLayer->setColors({});
            return;
        }
        std::vector<gfx::Color> stops;
        for (const auto& hex : *colors)
            stops.push_back(foundation::ColorUtilities::fromHex(hex));
        // A gradient needs two stops: one colour fills the swatch evenly.
        if (stops.size() == 1)
            stops.push_back(stops.front());
        // The triangles take only the first and last stops; with three colours, the middle one
        // appears only in the gradient. They are set before the stops are moved away.
        m_leftShapeLayer->setFillColor(stops.front());
        m_leftShapeLayer->setStrokeColor(stops.front());
        m_rightShapeLayer->setFillColor(stops.back());
        m_rightShapeLayer->setStrokeColor(stops.back());
        m_gradientLayer->setColors(std::move(stops));
    });
}

// Triangles and gradient are never visible together. applyColors keeps both coloured, so switching
// the flag needs no recolouring.
void BorderColorCell::updateDualLook() {
    m_leftShapeLayer->setHidden(!m_isDual);
    m_rightShapeLayer->setHidden(!m_isDual);
    m_gradientLayer->setHidden(m_isDual);
    layer()->setCornerRadius(m_isDual ? kCornerRadius : 0);
}

void BorderColorCell::updateDefaultBorder() {
    m_shapeLayer->setLineWidth(m_showDefaultBorder ? kDefaultBorderWidth : 0);
    m_shapeLayer->setStrokeColor(m_showDefaultBorder ? foundation::ColorUtilities::gray92()
                                                     : gfx::Color::clear());
}

// Rebuilds the filled outline from the two flags and the bounds. Selection alone gives a ring 4
// thick, between insets 2 and 6. With the default border the outer contour is the bounds, so the
// band is 6 thick. With neither flag the path stays empty.
void BorderColorCell::updateSelectionPath() {
    const gfx::Rect b = bounds();
    gfx::Path path;
    if (m_showDefaultBorder)
        path = gfx::Path::roundedRect(b, kCornerRadius);
    if (m_hasSelected) {
        if (!m_showDefaultBorder)
            path = roundedProgressPath(inset(b, kRingOuterInset), kRingRadius);
        // The inner outline runs the other way, so filling leaves a ring.
        path.addPath(roundedProgressPath(inset(b, kRingInnerInset), kRingRadius).reversed());
    }
    m_shapeLayer->setPath(std::move(path));
}

void BorderColorCell::layoutSubviews() {
    ui::CollectionViewCell::layoutSubviews();
    ui::Transaction::withoutActions([this] {
        const gfx::Rect b = bounds();
        const double w = b.size.width;
        const double h = b.size.height;
        m_leftShapeLayer->setFrame(b);
        m_rightShapeLayer->setFrame(b);
        // Both triangles share the diagonal from (w, 0) to (0, h) and together cover the cell.
        gfx::Path left;
        left.moveTo({0, 0});
        left.lineTo({w, 0});
        left.lineTo({0, h});
        left.closeSubpath();
        m_leftShapeLayer->setPath(std::move(left));
        gfx::Path right;
        right.moveTo({w, 0});
        right.lineTo({0, h});
        right.lineTo({w, h});
        right.closeSubpath();
        m_rightShapeLayer->setPath(std::move(right));
        m_imageView->setFrame(b);
        m_shapeLayer->setFrame(b);
        m_gradientLayer->setFrame(b);
        updateSelectionPath();
    });
}

// The fill was resolved to a fixed colour for one interface style, so it has to be resolved again
// when the traits change.
void BorderColorCell::traitCollectionDidChange(const ui::TraitCollection& previous) {
    ui::CollectionViewCell::traitCollectionDidChange(previous);
    ui::Transaction::withoutActions([this] {
        m_shapeLayer->setFillColor(
            foundation::ColorUtilities::background5().resolved(traitCollection().userInterfaceStyle));
    });
}

} // namespace panels
