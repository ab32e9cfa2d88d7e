/*
 * Presents a card with an image, two texts, an action button and a close button, and runs a
 * callback if the action is chosen. The show functions fill in the content and present the alert;
 * viewDidLoad then copies that content into the card's views, which must already be assigned by
 * then. Every way out goes through dismissAnimated, which shrinks the card first and dismisses the
 * controller afterwards. Only the action button leads to the confirm callback; closing or tapping
 * outside the card ends silently.
 */
#include <foundation/AlertViewController.h>

#include <foundation/CardAnimation.h>
#include <foundation/LanguageUtil.h>

#include <ui/Button.h>
#include <ui/ControlEvent.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/ModalPresentationStyle.h>
#include <ui/Touch.h>
#include <ui/View.h>

namespace foundation {

std::shared_ptr<AlertViewController>
AlertViewController::show(ui::ViewController& presenter, std::shared_ptr<gfx::Image> image,
                          std::optional<std::string> title, std::optional<std::string> message,
                          std::optional<std::string> button, std::function<void()> confirm) {
    auto alert = ui::make<AlertViewController>();
    // The content is set before presenting, because viewDidLoad reads it once and later changes to
    // these fields would not reach the views.
    alert->titleStr = std::move(title);
    alert->image = std::move(image);
    alert->message = std::move(message);
    alert->button = std::move(button);
    alert->confirm = std::move(confirm);
    alert->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
    // Presented without the system animation, since CardAnimation supplies the fade and the
    // growth.
    presenter.present(alert, false);
    return alert;
}

std::shared_ptr<AlertViewController> AlertViewController::showTryAgain(ui::ViewController& presenter,
                                                                       std::function<void()> confirm) {
    return show(presenter, ui::ImageAssets::named("ai_avatar_error"),
                LanguageUtil::stringWithKey("went_wrong"), LanguageUtil::stringWithKey("please_try_again"),
                LanguageUtil::stringWithKey("retry"), std::move(confirm));
}

std::shared_ptr<AlertViewController> AlertViewController::showNoFace(ui::ViewController& presenter,
                                                                     std::function<void()> confirm) {
    return show(presenter, ui::ImageAssets::named("cartoon_detect_empty"),
                LanguageUtil::stringWithKey("no_face_title"),
                LanguageUtil::stringWithKey("try_another_photo"), LanguageUtil::stringWithKey("change_photo"),
                std::move(confirm));
}

void AlertViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    containerView->setBackgroundColor(CardAnimation::cardColor());

    titleLabel->setText(titleStr.value_or(""));
    subTitleLabel->setText(message.value_or(""));
    imageView->setImage(image);
    actionButton->setTitle(button, ui::ControlState::Normal);
    actionButton->addTarget(*this, &AlertViewController::confirmButtonClick, ui::ControlEvent::TouchUpInside);
    closeButton->addTarget(*this, &AlertViewController::close, ui::ControlEvent::TouchUpInside);

    CardAnimation::fadeIn(*view(), *containerView, kAnimationDuration, ui::View::AnimationCurve::EaseIn);
}

void AlertViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    CardAnimation::grow(*containerView);
}

// A touch outside the card counts as closing. The point is taken in the root view's coordinates so
// that it can be compared with the card's frame.
void AlertViewController::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
    ViewController::touchesBegan(touches, event);
    if (touches.empty() || !isViewLoaded())
        return;
    gfx::Point point = touches.front()->location(view().get());
    if (!containerView->frame().contains(point))
        dismissAlert();
}

void AlertViewController::confirmButtonClick() {
    dismissAndConfirm();
}

void AlertViewController::close() {
    dismissAlert();
}

// The callback is handed on as the completion of the dismissal, so it can present another screen
// without meeting this alert still on show. The weak pointer keeps the closure from owning the
// alert that it is passed to.
void AlertViewController::dismissAndConfirm() {
    auto weak = weakAs<AlertViewController>();
    dismissAnimated([weak] {
        if (auto alert = weak.lock(); alert && alert->confirm)
            alert->confirm();
    });
}

void AlertViewController::dismissAlert() {
    dismissAnimated({});
}

// Runs in two stages: the card shrinks, then the controller is dismissed without further animation
// and afterDismissal is passed along. If the alert is gone by the end of the shrink,
// afterDismissal is dropped.
void AlertViewController::dismissAnimated(std::function<void()> afterDismissal) {
    auto weak = weakAs<AlertViewController>();
    CardAnimation::shrinkAway(*view(), *containerView, closeButton.get(),
                              [weak, afterDismissal = std::move(afterDismissal)](bool) {
                                  // Held through the dismissal, so that its completion still finds the alert.
                                  auto alert = weak.lock();
                                  if (!alert)
                                      return;
                                  alert->dismiss(false, afterDismissal);
                              });
}

} // namespace foundation
