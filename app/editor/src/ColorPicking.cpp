// The eyedropper: while a panel asks for it, the colour under the finger on the canvas goes to that panel
// and to its host's callback, and a loupe follows the finger.
#include <editor/ColorPicking.h>

#include <editor/EditorViews.h>

#include <editor/EditOperationView.h>

#include <panels/ColorPickerUserProtocol.h>

#include <foundation/ColorPickerIndicator.h>

#include <ui/ColorAt.h>
#include <ui/PanGestureRecognizer.h>

#include <utility>

namespace editor {

namespace {

constexpr double kPickerIndicatorSide = 96;

} // namespace

void ColorPicking::startColorPicking(const std::shared_ptr<panels::ColorPickerUserProtocol>& panel,
                                     std::function<void(const gfx::Color&)> onColor) {
    useColorPickerView = panel;
    isPickingUpColor = true;
    m_uses.views.editOperationView()->setUserInteractionEnabled(false);
    if (m_uses.views.pickerPanGestureRecognizer())
        m_uses.views.pickerPanGestureRecognizer()->setEnabled(true);

    if (!pickerIndicator) {
        auto indicator = ui::make<foundation::ColorPickerIndicator>();
        const auto content = m_uses.views.mainContentView()->bounds();
        const gfx::Color colour =
            samplePickerColor({content.midX(), content.midY()}).value_or(gfx::Color::clear());
        const auto canvas = m_uses.views.centerView()->bounds();
        const auto root = m_uses.views.rootView();
        indicator->setBounds({0, 0, kPickerIndicatorSide, kPickerIndicatorSide});
        indicator->setCenter(
            m_uses.views.centerView()->convert(gfx::Point{canvas.midX(), canvas.midY()}, root.get()));
        // The panel stays above the loupe: below the panel's view (or its ancestor on the root view).
        const ui::View* above = dynamic_cast<const ui::View*>(panel.get());
        while (above && above->superview() != root.get())
            above = above->superview();
        if (above)
            root->insertSubview(indicator, *above, false);
        else
            root->addSubview(indicator);
        pickerIndicator = indicator;
        if (panel)
            panel->setColorFromPicker(colour);
        indicator->setColor(colour);
        if (onColor) {
            // The callback may end the picking, which replaces the stored one: call a copy.
            const auto callback = onColor;
            callback(colour);
        }
    }
    pickerColorDidChanged = std::move(onColor);
}

void ColorPicking::endColorPicking() {
    m_uses.views.editOperationView()->setUserInteractionEnabled(true);
    useColorPickerView.reset();
    if (auto indicator = std::exchange(pickerIndicator, nullptr))
        indicator->removeFromSuperview();
    isPickingUpColor = false;
    pickerColorDidChanged = nullptr;
    // Last: turning it off cancels a pan under way, which comes back here with nothing left to do.
    if (const auto& pan = m_uses.views.pickerPanGestureRecognizer())
        pan->setEnabled(false);
}

void ColorPicking::handlePanGestureRecognizer(ui::PanGestureRecognizer& recognizer) {
    const ui::View* canvas = recognizer.view();
    if (!canvas || !isPickingUpColor)
        return;
    const gfx::Point point = recognizer.location(canvas);
    if (!canvas->bounds().contains(point))
        return;
    const auto colour = samplePickerColor(recognizer.location(m_uses.views.mainContentView().get()));
    if (auto panel = useColorPickerView.lock())
        panel->setColorFromPicker(colour);
    if (pickerColorDidChanged) {
        const auto callback = pickerColorDidChanged;
        callback(colour.value_or(gfx::Color::clear()));
    }
    if (pickerIndicator) {
        // The loupe is placed as if the pan were the canvas's.
        pickerIndicator->setCenter(m_uses.views.centerView()->convert(point, m_uses.views.rootView().get()));
        pickerIndicator->setColor(colour);
    }
    using State = ui::GestureRecognizer::State;
    const auto state = recognizer.state();
    if (state == State::Ended || state == State::Cancelled || state == State::Failed)
        endColorPicking();
}

std::optional<gfx::Color> ColorPicking::samplePickerColor(gfx::Point point) {
    if (pickerColorSampler)
        return pickerColorSampler(point);
    const auto& content = m_uses.views.mainContentView();
    return content ? ui::colorAt(*content, point) : std::nullopt;
}

} // namespace editor
