/*
 * Runs a modal dialog in which the user types a width and a height, and reports their quotient
 * through finished. The box is moved only by the constant of centerConstraint: half a screen down
 * while hidden, zero when centred, negative to clear the keyboard. viewDidLoad parks it below,
 * viewDidAppear slides it in and then focuses the left field, and dismissAnimated reverses the
 * slide before the dialog goes away.
 */
#include <photos/CustomAspectViewController.h>

#include <foundation/LanguageUtil.h>
#include <foundation/ScreenMetrics.h>

#include <ui/Button.h>
#include <ui/Constraint.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/KeyboardNotifications.h>
#include <ui/Label.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/TextField.h>
#include <ui/Touch.h>
#include <ui/View.h>

#include <core/Capitalized.h>
#include <core/UpperCased.h>

#include <gfx/Color.h>

#include <algorithm>
#include <charconv>

namespace photos {

namespace {} // namespace

std::shared_ptr<CustomAspectViewController>
CustomAspectViewController::present(ui::ViewController& presenter,
                                    std::function<void(std::optional<double>)> finished) {
    auto dialog = ui::make<CustomAspectViewController>();
    // The callback is stored before presenting, and presenting is not animated because
    // viewDidAppear runs its own slide.
    dialog->finished = std::move(finished);
    dialog->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    presenter.present(dialog, false);
    return dialog;
}

// Accepts a number only if it fills the whole text: "1.5" passes, while "1.5x", "1,5" and an empty
// field give nullopt. One leading plus is removed first because std::from_chars does not take it.
std::optional<float> CustomAspectViewController::parseField(std::string_view text) {
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+')
        return std::nullopt;
    float value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

void CustomAspectViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    messageLabel->setHidden(true);
    centerConstraint->setConstant(foundation::screenHeight() * 0.5);
    leftTextField->setText("1");
    rightTextField->setText("1");

    // The observer outlives single calls, so it holds the dialog weakly and does nothing once the
    // dialog is gone.
    auto weak = weakAs<CustomAspectViewController>();
    m_keyboardObservation = core::NotificationCenter::defaultCenter().addObserver(
        ui::keyboardWillShowNotification, [weak](const core::Notification& notification) {
            if (auto dialog = weak.lock())
                dialog->keyboardWillShow(notification);
        });

    using foundation::LanguageUtil;
    messageLabel->setText(LanguageUtil::stringWithKey("custom_ratio_error_desc"));
    if (auto label = titleLabel.lock())
        label->setText(LanguageUtil::stringWithKey("custom_ratio"));
    if (auto button = cancelButton.lock()) {
        button->setTitle(core::capitalized(LanguageUtil::stringWithKey("cancel")), ui::ControlState::Normal);
        button->addTarget(*this, &CustomAspectViewController::cancel, ui::ControlEvent::TouchUpInside);
    }
    if (auto button = confirmButton.lock()) {
        button->setTitle(core::upperCased(LanguageUtil::stringWithKey("OK")), ui::ControlState::Normal);
        button->addTarget(*this, &CustomAspectViewController::confirm, ui::ControlEvent::TouchUpInside);
    }
}

void CustomAspectViewController::viewDidAppear(bool animated) {
    ViewController::viewDidAppear(animated);
    // The new constant takes effect in layoutIfNeeded inside the animation block, which turns the
    // constraint change into a slide.
    centerConstraint->setConstant(0);
    auto weak = weakAs<CustomAspectViewController>();
    ui::View::animate(
        kSlideDuration, 0, {ui::View::AnimationCurve::EaseIn},
        [this] {
            view()->layoutIfNeeded();
            view()->setBackgroundColor(gfx::Color::black().withAlphaComponent(kBackdropAlpha));
        },
        [weak](bool) {
            // Focus waits for the end of the slide, so the keyboard's own change to the same
            // constraint comes after it.
            if (auto dialog = weak.lock())
                dialog->leftTextField->becomeFirstResponder();
        });
}

void CustomAspectViewController::keyboardWillShow(const core::Notification& notification) {
    auto info = ui::KeyboardInfo::from(notification);
    if (!info || !isViewLoaded())
        return;
    const double viewHeight = view()->bounds().height();
    const double keyboardHeight = info->endFrame.height();
    const double boxHeight = contentView->bounds().height();
    // Lifts the box just enough for its bottom to meet the keyboard, and never pushes it down. A
    // view of 800, keyboard of 300 and box of 220 give 400 - 300 - 110 = -10; a keyboard of 250
    // gives 40, capped to 0.
    centerConstraint->setConstant(std::min(viewHeight / 2 - keyboardHeight - boxHeight / 2, 0.0));
}

void CustomAspectViewController::confirm() {
    validateAndFinish();
}

// Text that does not parse ends the attempt with the dialog still open and the message label as it
// was.
void CustomAspectViewController::validateAndFinish() {
    auto right = parseField(rightTextField->text());
    if (!right)
        return;
    auto left = parseField(leftTextField->text());
    if (!left)
        return;
    const float ratio = *left / *right;
    // A zero on the right gives infinity or NaN, which fails this range test and shows the
    // message; 16 and 9 give about 1.78.
    if (ratio >= kMinimumRatio && ratio <= kMaximumRatio) {
        if (finished)
            finished(double(ratio));
        dismissAnimated();
        messageLabel->setHidden(true);
    } else {
        messageLabel->setHidden(false);
    }
}

void CustomAspectViewController::cancel() {
    // An empty optional tells the caller that no ratio was chosen.
    if (finished)
        finished(std::nullopt);
    dismissAnimated();
}

void CustomAspectViewController::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    ViewController::touchesBegan(touches, event);
    if (touches.empty() || !isViewLoaded())
        return;
    // The box's frame is in the root view's coordinates, so the touch is read there too. A touch
    // outside closes the dialog without calling finished, unlike cancel.
    if (!contentView->frame().contains(touches.front()->location(view().get())))
        dismissAnimated();
}

void CustomAspectViewController::dismissAnimated() {
    centerConstraint->setConstant(foundation::screenHeight() * 0.5);
    auto weak = weakAs<CustomAspectViewController>();
    ui::View::animate(
        kSlideDuration, 0, {ui::View::AnimationCurve::EaseOut},
        [this] {
            view()->layoutIfNeeded();
            view()->setBackgroundColor(gfx::Color::clear());
        },
        [weak](bool) {
            // The dialog is removed only after the slide, without a second animation.
            if (auto dialog = weak.lock())
                dialog->dismiss(false);
        });
}

} // namespace photos
