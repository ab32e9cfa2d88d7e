/*
 * Runs the opacity panel: slider moves are shown as a percentage and passed at once to the layer,
 * which is held weakly as the delegate. Call setDelegateView before loadDefaultSetting, or the
 * slider starts at 1 instead of the layer's opacity. Cancel and confirm change no opacity
 * themselves; they only report false or true through dismissSetting.
 */
#include <panels/OpacitySettingView.h>

#include <panels/OpacitySettingDelegate.h>

#include <foundation/ColorUtilities.h>
#include <foundation/ImageUtilities.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ScreenMetrics.h>

#include <gfx/Image.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/Label.h>
#include <ui/Slider.h>

#include <string>

namespace panels {

namespace {

constexpr gfx::Size kThumbSize{24, 24};
constexpr double kMaximumTrackGrey = 0.81;

} // namespace

void OpacitySettingView::setupUI() {
    XibView::setupUI();
    if (titleLabel)
        titleLabel->setText(foundation::LanguageUtil::stringWithKey("opacity"));
    if (sliderView) {
        sliderView->setMinimumTrackTintColor(foundation::ColorUtilities::mainColor());
        sliderView->setMaximumTrackTintColor(gfx::Color::grey(kMaximumTrackGrey));
        const auto thumb = ui::ImageAssets::named("edit_slider_thumb");
        sliderView->setThumbImage(
            thumb ? foundation::ImageUtilities::resized(*thumb, kThumbSize, foundation::screenScale())
                  : nullptr,
            ui::ControlState::Normal);
    }
    updateValueLabel();
}

void OpacitySettingView::loadDefaultSetting() {
    const auto layer = delegate.lock();
    if (sliderView)
        sliderView->setValue(float(layer ? layer->opacity(this) : 1.0), false);
    updateValueLabel();
}

bool OpacitySettingView::setDelegateView(const std::shared_ptr<ui::View>& layerView) {
    auto* layer = dynamic_cast<OpacitySettingDelegate*>(layerView.get());
    // A view of another kind leaves the earlier delegate in place.
    if (!layer)
        return false;
    // Shares ownership with layerView while pointing at its delegate side, so the weak delegate
    // expires together with the view.
    delegate = std::shared_ptr<OpacitySettingDelegate>(layerView, layer);
    return true;
}

// The label is updated first and so follows the slider even when the layer is gone.
void OpacitySettingView::sliderValueChanged(ui::Slider& sender) {
    updateValueLabel();
    if (auto layer = delegate.lock())
        layer->setOpacity(this, double(sender.value()));
}

void OpacitySettingView::handleCancelButtonClick(ui::Button&) {
    // A copy: the owner may drop the panel while closing it.
    if (auto callback = dismissSetting)
        callback(*this, false);
}

void OpacitySettingView::handleConfirmButtonClick(ui::Button&) {
    if (auto callback = dismissSetting)
        callback(*this, true);
}

// The fraction is cut off, not rounded: 0.999 shows "99", and "100" appears only at the full
// value.
void OpacitySettingView::updateValueLabel() {
    if (!valueLabel || !sliderView)
        return;
    // In the slider's own single precision: 0.35 shows "35", not "34".
    valueLabel->setText(std::to_string(int(sliderView->value() * 100.0f)));
}

} // namespace panels
