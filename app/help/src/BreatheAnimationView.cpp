/*
 * Draws a tinted round spot that pulses for as long as it is shown. The pulse starts at setup, is
 * removed when the view is hidden and starts anew when it is shown; its key on the layer is the
 * only record of whether it runs.
 */
#include <help/BreatheAnimationView.h>

#include <foundation/ColorUtilities.h>

#include <ui/BasicAnimation.h>
#include <ui/Layer.h>
#include <ui/TimingFunction.h>

#include <algorithm>

namespace help {

namespace {

constexpr const char* kPulseKey = "scale";
constexpr double kBackgroundAlpha = 0.4;
constexpr double kSmallestScale = 0.8;
constexpr double kPulseDuration = 0.68;

} // namespace

void BreatheAnimationView::initialize() {
    View::initialize();
    setupUI();
}

void BreatheAnimationView::setupUI() {
    setBackgroundColor(foundation::ColorUtilities::mainColor().withAlphaComponent(kBackgroundAlpha));
    setUserInteractionEnabled(false);
    startAnimation();
}

void BreatheAnimationView::startAnimation() {
    // A pulse already running is left alone, so showing a view that was not hidden causes no jump.
    if (layer()->animation(kPulseKey))
        return;
    ui::BasicAnimation pulse("transform.scale");
    pulse.setFromValue(kSmallestScale);
    pulse.setToValue(1.0);
    pulse.setDuration(kPulseDuration);
    pulse.setRepeatCount(ui::Animation::infinity);
    // Each pass takes 0.68 seconds, so one full breath from 0.8 to 1 and back takes 1.36.
    pulse.setAutoreverses(true);
    pulse.setTimingFunction(ui::TimingFunction::easeIn());
    pulse.setRemovedOnCompletion(false);
    layer()->addAnimation(pulse, kPulseKey);
}

void BreatheAnimationView::layoutSubviews() {
    View::layoutSubviews();
    gfx::Size size = bounds().size;
    // Half the shorter side makes a square view a circle and any other a capsule: 40 by 60 gives
    // 20.
    layer()->setCornerRadius(std::min(size.width, size.height) / 2);
}

void BreatheAnimationView::didSetHidden(bool hidden) {
    View::didSetHidden(hidden);
    if (hidden)
        layer()->removeAnimation(kPulseKey);
    else
        startAnimation();
}

} // namespace help
