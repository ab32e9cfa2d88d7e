#include <foundation/AlertViewController.h>

#include <foundation/ColorUtilities.h>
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

#include <gfx/AffineTransform.h>
#include <gfx/Color.h>

namespace foundation {

namespace {

constexpr double kGrownFrom = 0.2;
constexpr double kShrunkTo = 0.1;
constexpr double kBackdropAlpha = 0.6;
constexpr double kCardGrey = 0.98;
constexpr double kSpringDamping = 0.8;

} // namespace

std::shared_ptr<AlertViewController>
AlertViewController::show(ui::ViewController& presenter, std::shared_ptr<gfx::Image> image,
                          std::optional<std::string> title, std::optional<std::string> message,
                          std::optional<std::string> button, std::function<void()> confirm) {
    auto alert = ui::make<AlertViewController>();
    alert->titleStr = std::move(title);
    alert->image = std::move(image);
    alert->message = std::move(message);
    alert->button = std::move(button);
    alert->confirm = std::move(confirm);
    alert->setModalPresentationStyle(ui::ModalPresentationStyle::Custom);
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
    containerView->setBackgroundColor(
        ColorUtilities::dynamic(gfx::Color::grey(kCardGrey), gfx::Color::white()));
    containerView->setTransform(gfx::AffineTransform::scale(kGrownFrom, kGrownFrom));
    containerView->setAlpha(0);
    view()->setBackgroundColor(gfx::Color::clear());

    titleLabel->setText(titleStr.value_or(""));
    subTitleLabel->setText(message.value_or(""));
    imageView->setImage(image);
    actionButton->setTitle(button, ui::ControlState::Normal);
    actionButton->addTarget(*this, &AlertViewController::confirmButtonClick, ui::ControlEvent::TouchUpInside);
    closeButton->addTarget(*this, &AlertViewController::close, ui::ControlEvent::TouchUpInside);

    ui::View::animate(kAnimationDuration, 0, {ui::View::AnimationCurve::EaseIn}, [this] {
        containerView->setAlpha(1);
        view()->setBackgroundColor(gfx::Color::black().withAlphaComponent(kBackdropAlpha));
    });
}

void AlertViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    ui::View::animate(kAnimationDuration, 0, kSpringDamping, 0, {ui::View::AnimationCurve::EaseIn},
                      [this] { containerView->setTransform(gfx::AffineTransform::identity()); });
}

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

void AlertViewController::dismissAnimated(std::function<void()> afterDismissal) {
    auto weak = weakAs<AlertViewController>();
    ui::View::animate(
        kAnimationDuration, 0, {ui::View::AnimationCurve::EaseOut},
        [this] {
            view()->setBackgroundColor(gfx::Color::clear());
            containerView->setAlpha(0);
            containerView->setTransform(gfx::AffineTransform::scale(kShrunkTo, kShrunkTo));
            closeButton->setAlpha(0);
        },
        [weak, afterDismissal = std::move(afterDismissal)](bool) {
            // Held through the dismissal, so that its completion still finds the alert.
            auto alert = weak.lock();
            if (!alert)
                return;
            alert->dismiss(false, afterDismissal);
        });
}

} // namespace foundation
