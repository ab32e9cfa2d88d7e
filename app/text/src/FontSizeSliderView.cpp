/*
 * A vertical slider with a round knob over a downward-pointing triangle, giving a value from 0 at
 * the bottom to 1 at the top. Touches go through moveIndicator, which places the knob, stores the
 * value and reports it; setProgressValue places the knob without reporting. placeIndicator and
 * moveIndicator use inverse formulas and must change together.
 */
#include <text/FontSizeSliderView.h>

#include <ui/Event.h>
#include <ui/Layer.h>
#include <ui/ShapeLayer.h>
#include <ui/Touch.h>
#include <ui/Transaction.h>

#include <gfx/Path.h>

#include <algorithm>

namespace text {

FontSizeSliderView::FontSizeSliderView() = default;

FontSizeSliderView::FontSizeSliderView(const gfx::Rect& frame) : ui::View(frame) {}

void FontSizeSliderView::initialize() {
    ui::View::initialize();
    setupUI();
}

void FontSizeSliderView::setupUI() {
    m_backgroundLayer = ui::make<ui::ShapeLayer>();
    m_backgroundLayer->setFillColor(gfx::Color::rgb(0.75, 0.75, 0.75, 1));
    m_backgroundLayer->setStrokeColor(gfx::Color::clear());
    layer()->addSublayer(m_backgroundLayer);

    m_indicatorView = ui::make<ui::View>();
    m_indicatorView->setBackgroundColor(gfx::Color::white());
    // The knob lets touches through, so this view receives them even when they start on it.
    m_indicatorView->setUserInteractionEnabled(false);
    const auto& knob = m_indicatorView->layer();
    knob->setShadowColor(gfx::Color::black());
    knob->setShadowOffset({0, 2});
    knob->setShadowRadius(2);
    knob->setShadowOpacity(0.5);
    addSubview(m_indicatorView);
}

// The knob is as wide as the view, so its travel is height minus width. Without positive travel,
// moveIndicator would divide by zero or a negative number.
bool FontSizeSliderView::canTravel() const {
    return bounds().height() > bounds().width();
}

void FontSizeSliderView::placeIndicator() {
    const double w = bounds().width();
    const double h = bounds().height();
    // For a 40 × 240 view and a value of 0.25, y = 20 + 0.75 × 200 = 170. Without travel, the knob
    // sits in the middle.
    const double y = canTravel() ? w / 2 + (1 - m_progressValue) * (h - w) : h / 2;
    m_indicatorView->setCenter({w / 2, y});
}

void FontSizeSliderView::setProgressValue(double value) {
    // Out-of-range values are clamped, and no callback runs, so a caller can set the value from
    // its own handler without a loop.
    m_progressValue = std::clamp(value, 0.0, 1.0);
    ui::Transaction::withoutActions([this] { placeIndicator(); });
}

void FontSizeSliderView::layoutSubviews() {
    ui::View::layoutSubviews();
    ui::Transaction::withoutActions([this] {
        const double w = bounds().width();
        const double h = bounds().height();
        // The knob's size follows the width, and its centre depends on the stored value, so both
        // are redone on each layout.
        m_indicatorView->setBounds({0, 0, w, w});
        m_indicatorView->layer()->setCornerRadius(w / 2);
        placeIndicator();

        gfx::Path triangle;
        triangle.moveTo({0, 0});
        triangle.lineTo({w, 0});
        triangle.lineTo({w / 2, h});
        triangle.closeSubpath();
        m_backgroundLayer->setFrame({0, 0, w, h});
        m_backgroundLayer->setPath(triangle);
    });
}

void FontSizeSliderView::moveIndicator(double y) {
    if (!canTravel())
        return;
    const double w = bounds().width();
    const double h = bounds().height();
    // Keeps the knob wholly inside the view. At 40 × 240, a touch at y = 170 gives 1 - 150 / 200 =
    // 0.25, and one above y = 20 gives 1.
    const double centerY = std::clamp(y, w / 2, h - w / 2);
    ui::Transaction::withoutActions([&] { m_indicatorView->setCenter({w / 2, centerY}); });
    m_progressValue = 1 - (centerY - w / 2) / (h - w);
    if (m_progressValueChanged)
        m_progressValueChanged(m_progressValue);
}

void FontSizeSliderView::touchesBegan(const ui::TouchSet& touches, const ui::Event&) {
    if (!touches.empty())
        moveIndicator(touches.front()->location(this).y);
}

void FontSizeSliderView::touchesMoved(const ui::TouchSet& touches, const ui::Event&) {
    if (!touches.empty())
        moveIndicator(touches.front()->location(this).y);
}

void FontSizeSliderView::touchesEnded(const ui::TouchSet&, const ui::Event&) {
    // Reports the end of a touch even if the value did not change; a cancelled touch below does
    // the same, so a listener is not left waiting.
    if (canTravel() && m_progressValueChangedFinished)
        m_progressValueChangedFinished();
}

void FontSizeSliderView::touchesCancelled(const ui::TouchSet&, const ui::Event&) {
    if (canTravel() && m_progressValueChangedFinished)
        m_progressValueChangedFinished();
}

} // namespace text
