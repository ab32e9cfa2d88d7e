/*
 * Draws a horizontal slider whose value is read relative to a start point on its track. Positions
 * are kept as a progress from 0 to 1: configure derives it from the caller's range and touches
 * derive it from an x coordinate, and both end in setProgressValue, which moves the thumb, the
 * coloured bar and the label together. Only touches reach the change callback. All placement
 * depends on the view's width, so it is skipped while the label and the thumb leave no length
 * over.
 */
#include <foundation/AdjustSliderView.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ScreenFonts.h>

#include <media/Haptics.h>

#include <ui/Label.h>
#include <ui/Layer.h>
#include <ui/Touch.h>

#include <gfx/Font.h>
#include <gfx/TextAttributes.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace foundation {

namespace {

constexpr double kStartDotSize = 6;
constexpr double kThumbSize = 16;
constexpr double kTrackHeight = 2;
constexpr double kChangedThreshold = 0.01;

} // namespace

void AdjustSliderView::initialize() {
    ui::View::initialize();
    setupUI();
}

void AdjustSliderView::setupUI() {
    m_backgroundView = ui::make<ui::View>();
    m_backgroundView->setBackgroundColor(ColorUtilities::gray81());
    addSubview(m_backgroundView);

    m_startPointView = ui::make<ui::View>();
    m_startPointView->setBackgroundColor(ColorUtilities::mainColor());
    m_startPointView->setBounds({0, 0, kStartDotSize, kStartDotSize});
    m_startPointView->layer()->setCornerRadius(kStartDotSize / 2);
    addSubview(m_startPointView);

    m_valueIndicatorView = ui::make<ui::View>();
    m_valueIndicatorView->setBackgroundColor(ColorUtilities::mainColor());
    addSubview(m_valueIndicatorView);

    m_indicatorView = ui::make<ui::View>();
    m_indicatorView->setBackgroundColor(gfx::Color::white());
    // The slider tracks touches itself, so the thumb takes none.
    m_indicatorView->setUserInteractionEnabled(false);
    auto& thumb = *m_indicatorView->layer();
    thumb.setShadowColor(gfx::Color::black());
    thumb.setShadowOffset({0, 1});
    thumb.setShadowRadius(1);
    thumb.setShadowOpacity(0.3);
    m_indicatorView->setBounds({0, 0, kThumbSize, kThumbSize});
    thumb.setCornerRadius(kThumbSize / 2);
    addSubview(m_indicatorView);

    m_valueLabel = ui::make<ui::Label>();
    m_valueLabel->setFont(ScreenFonts::bold(12));
    m_valueLabel->setTextColor(ColorUtilities::text1());
    m_valueLabel->setTextAlignment(gfx::TextAlignment::Right);
    addSubview(m_valueLabel);
}

// The distance the thumb's centre can travel: the track less one thumb width, which keeps the
// thumb inside both ends. A view 300 wide with a label of 40 and the thumb of 16 gives 244.
double AdjustSliderView::usableLength() const {
    return bounds().size.width - m_valueLabelWidth - m_indicatorView->bounds().size.width;
}

void AdjustSliderView::setProgressValue(double value) {
    // Stored before the length check, so the progress is kept even when nothing can be placed yet.
    m_progressValue = std::clamp(value, 0.0, 1.0);
    const double usable = usableLength();
    if (usable <= 0)
        return;
    const double width = bounds().size.width;
    const double height = bounds().size.height;
    const double trackLength = width - m_valueLabelWidth;
    const double distance = m_progressValue - m_startProgress;
    // The cast cuts toward zero: a start of 0.5 and a progress of 0.75 show 25, and a distance of
    // -0.256 shows -25.
    m_valueLabel->setText(std::to_string(static_cast<long long>(distance * 100)));
    m_indicatorView->setCenter(
        {m_indicatorView->bounds().size.width / 2 + usable * m_progressValue, height / 2});
    m_valueIndicatorView->setBounds({0, 0, std::abs(distance) * trackLength, kTrackHeight});
    // Centring the bar half its length away from the dot lets a negative distance extend it to the
    // left. On a track of 260 with the start at 0.5 and the progress at 0.75, the dot is at 130
    // and the bar, 65 wide, is centred at 162.5.
    m_valueIndicatorView->setCenter({m_startPointView->center().x + distance * trackLength / 2, height / 2});
}

void AdjustSliderView::configure(double minValue, double maxValue, double startValue, double value) {
    m_maxValue = maxValue;
    m_minValue = minValue;
    m_startValue = startValue;
    // The dot is placed first because setProgressValue measures the bar from the dot's centre.
    layoutStartPoint();
    const double range = maxValue - minValue;
    if (range > 0) {
        m_startProgress = (startValue - minValue) / range;
        setProgressValue((value - minValue) / range);
    }
}

void AdjustSliderView::layoutStartPoint() {
    if (usableLength() <= 0)
        return;
    m_startPointView->setHidden(m_startValue == m_minValue || m_startValue == m_maxValue);
    const double range = m_maxValue - m_minValue;
    if (range > 0) {
        const double trackLength = bounds().size.width - m_valueLabelWidth;
        m_startPointView->setCenter(
            {(m_startValue - m_minValue) / range * trackLength, bounds().size.height / 2});
    }
}

void AdjustSliderView::layoutSubviews() {
    ui::View::layoutSubviews();
    const double width = bounds().size.width;
    const double height = bounds().size.height;
    m_backgroundView->setFrame({0, (height - kTrackHeight) / 2, width - m_valueLabelWidth, kTrackHeight});
    m_valueLabel->setFrame({width - m_valueLabelWidth, 0, m_valueLabelWidth, height});
    layoutStartPoint();
}

void AdjustSliderView::handleTouch(double x) {
    const double usable = usableLength();
    if (usable <= 0)
        return;
    // Inverts the thumb placement: with a travel of 244, x = 130 gives (130 - 8) / 244 = 0.5.
    // Touches past either end are clamped by setProgressValue.
    setProgressValue((x - m_indicatorView->bounds().size.width / 2) / usable);
    const bool wasChanged = m_isChanged;
    m_isChanged = std::abs(m_progressValue - m_startProgress) > kChangedThreshold;
    // The haptic tap marks the return to within 0.01 of the start, not the departure from it.
    if (wasChanged && !m_isChanged) {
        if (!m_feedback) {
            m_feedback = media::Haptics::shared();
            m_feedback->prepare();
        }
        m_feedback->impactOccurred(media::Haptics::ImpactStyle::Light);
    }
    // The callback gets the progress cut down to whole hundredths, while the thumb keeps the exact
    // one: 0.756 on a range of 0 to 50 reports 37.5.
    if (m_valueChanged)
        m_valueChanged(m_minValue + std::floor(m_progressValue * 100) / 100 * (m_maxValue - m_minValue));
}

void AdjustSliderView::touchesBegan(const ui::TouchSet& touches, const ui::Event&) {
    if (!touches.empty())
        handleTouch(touches.front()->location(this).x);
}

void AdjustSliderView::touchesMoved(const ui::TouchSet& touches, const ui::Event&) {
    if (!touches.empty())
        handleTouch(touches.front()->location(this).x);
}

} // namespace foundation
