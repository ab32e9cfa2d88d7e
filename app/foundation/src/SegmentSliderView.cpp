/*
 * Draws and runs a slider with five stops, from 0 to 1 in quarter steps. A grey and an
 * accent-coloured layer share one path of dots and lines, and a mask uncovers the accent layer up
 * to the current position. Touches are converted to a snapped position, which moves mask and thumb
 * through refreshProgress() and is then reported to the callback. Layer changes run without
 * implicit animations so that the track keeps up with the finger.
 */
#include <foundation/SegmentSliderView.h>

#include <foundation/ColorUtilities.h>

#include <media/Haptics.h>

#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Layer.h>
#include <ui/ShapeLayer.h>
#include <ui/Touch.h>
#include <ui/Transaction.h>

#include <gfx/Path.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace foundation {

namespace {

constexpr double kStep = 0.25;
constexpr double kLineY = 3;
constexpr double kBandHeight = 6;
constexpr double kDotRadius = 2;
constexpr double kLineWidth = 2;
constexpr double kThumbSize = 22;
constexpr double kTouchMargin = 10;

} // namespace

double SegmentSliderView::snap(double x) {
    // x × 4 in single precision, halves rounded away from zero.
    const float steps = std::round(static_cast<float>(x) * 4.0f);
    return std::clamp(double(steps) * kStep, 0.0, 1.0);
}

void SegmentSliderView::initialize() {
    ui::View::initialize();
    setupUI();
}

void SegmentSliderView::setupUI() {
    setAccessibilityLabel("slider");

    m_backgroundLayer = ui::make<ui::ShapeLayer>();
    m_backgroundLayer->setFillColor(ColorUtilities::gray81());
    m_backgroundLayer->setStrokeColor(ColorUtilities::gray81());
    m_backgroundLayer->setLineWidth(kLineWidth);
    layer()->addSublayer(m_backgroundLayer);

    const gfx::Color accent = ColorUtilities::mainColor().resolved(traitCollection().userInterfaceStyle);
    m_progressLayer = ui::make<ui::ShapeLayer>();
    m_progressLayer->setFillColor(accent);
    m_progressLayer->setStrokeColor(accent);
    m_progressLayer->setLineWidth(kLineWidth);
    layer()->addSublayer(m_progressLayer);

    m_maskLayer = ui::make<ui::Layer>();
    // Just the opacity of a mask counts; any opaque colour would do.
    m_maskLayer->setBackgroundColor(gfx::Color::white());
    m_progressLayer->setMask(m_maskLayer);

    m_indicatorView = ui::make<ui::ImageView>();
    m_indicatorView->setImage(ui::ImageAssets::named("proportion_slider_thumb"));
    m_indicatorView->setBounds({0, 0, kThumbSize, kThumbSize});
    addSubview(m_indicatorView);
}

void SegmentSliderView::setValue(double value) {
    m_progressValue = snap(value);
    ui::Transaction::withoutActions([this] { refreshProgress(); });
}

void SegmentSliderView::refreshProgress() {
    const double width = bounds().size.width;
    const double p = m_progressValue;
    // The mask reaches 3 beyond either end because a dot extends by its radius of 2 plus half the
    // line width. At width 300 and position 0.5 it spans -3 to 153, so the dot at 150 shows whole.
    m_maskLayer->setFrame({-kLineY, 0, width * p + 2 * kLineY, bounds().size.height});
    m_indicatorView->setCenter({width * p, bounds().size.height / 2});
}

void SegmentSliderView::layoutSubviews() {
    ui::View::layoutSubviews();
    ui::Transaction::withoutActions([this] {
        const double width = bounds().size.width;
        const double height = bounds().size.height;
        gfx::Path path;
        path.moveTo({0, kLineY});
        path.addArc({0, kLineY}, kDotRadius, 0, 2 * std::numbers::pi, true);
        for (double f : {0.25, 0.5, 0.75, 1.0}) {
            // The line runs to the dot's centre before the circle is added, so the path joins the
            // dots into one track.
            path.lineTo({f * width, kLineY});
            path.addArc({f * width, kLineY}, kDotRadius, 0, 2 * std::numbers::pi, true);
        }
        m_progressLayer->setPath(path);
        m_backgroundLayer->setPath(path);
        // The path lies at y = 3 in a band 6 high, which puts the line on the view's middle: for
        // height 22 the band starts at 8 and the line is at 11.
        const gfx::Rect band{0, (height - kBandHeight) / 2, width, kBandHeight};
        m_backgroundLayer->setFrame(band);
        m_progressLayer->setFrame(band);
        refreshProgress();
    });
}

ui::View* SegmentSliderView::hitTest(gfx::Point point, const ui::Event* event) {
    if (isHidden() || !isUserInteractionEnabled() || alpha() < 0.01)
        return nullptr;
    // Extends the touch area by 10 on each side, as the track is thin. Returning this view, not
    // the thumb above it, brings the touches to the handlers below.
    if (bounds().insetBy(-kTouchMargin, -kTouchMargin).contains(point))
        return this;
    // Outside the margin: the platform's answer for this point, never a detour through the superview.
    return ui::View::hitTest(point, event);
}

void SegmentSliderView::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    ui::View::touchesBegan(touches, event);
    const double width = bounds().size.width;
    // A view not yet laid out has width 0, and dividing by it would give no usable position.
    if (!touches.empty() && width > 0) {
        // The thumb jumps to the stop nearest the touch: x = 100 on a width of 300 is 0.33 and
        // snaps to 0.25.
        m_progressValue = snap(touches.front()->location(this).x / width);
        ui::Transaction::withoutActions([this] { refreshProgress(); });
        if (m_valueChanged)
            m_valueChanged(m_progressValue);
    }
    playFeedback();
}

void SegmentSliderView::touchesMoved(const ui::TouchSet& touches, const ui::Event& event) {
    ui::View::touchesMoved(touches, event);
    const double width = bounds().size.width;
    if (touches.empty() || width <= 0)
        return;
    const double old = m_progressValue;
    m_progressValue = snap(touches.front()->location(this).x / width);
    ui::Transaction::withoutActions([this] { refreshProgress(); });
    // Reported on each move, even within the same stop, so the callback must cope with repeated
    // values.
    if (m_valueChanged)
        m_valueChanged(m_progressValue);
    // Snapped positions are exact multiples of 0.25, so any change of stop meets this limit and a
    // move within one stop stays silent.
    if (std::abs(old - m_progressValue) >= kStep)
        playFeedback();
}

media::Haptics& SegmentSliderView::feedback() {
    // Fetched and prepared on first use, then kept, so later taps skip the preparation.
    if (!m_feedback) {
        m_feedback = media::Haptics::shared();
        m_feedback->prepare();
    }
    return *m_feedback;
}

void SegmentSliderView::playFeedback() {
    auto haptics = media::Haptics::shared();
    if (haptics->supportsHaptics())
        feedback().impactOccurred(media::Haptics::ImpactStyle::Light);
    else
        haptics->playSystemSound(media::Haptics::tapSoundID);
}

} // namespace foundation
