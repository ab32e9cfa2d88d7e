/*
 * Shows a guide popup once per stored key, as a child controller over the host's view. showOnce
 * marks the key, creates the popup and attaches it; loading the view fills in the texts, and
 * appearing runs the grow animation. The try button calls the completion and closes the popup,
 * while the close button just closes it. Both ways end in dismissPopup, where m_closing prevents a
 * second dismissal.
 */
#include <help/RemoveObjectsGuideViewController.h>

#include <foundation/CardAnimation.h>
#include <foundation/KOAnimationView.h>
#include <foundation/LanguageUtil.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/Label.h>
#include <ui/View.h>

#include <core/UserDefaults.h>

namespace help {

bool RemoveObjectsGuideViewController::showIfNeeded(ui::ViewController& host,
                                                    std::function<void()> completion,
                                                    core::UserDefaults* defaults) {
    return showOnce(
        kShownKey, [] { return ui::make<RemoveObjectsGuideViewController>(); }, host, std::move(completion),
        defaults);
}

bool RemoveObjectsGuideViewController::showOnce(
    const char* shownKey, const std::function<std::shared_ptr<RemoveObjectsGuideViewController>()>& make,
    ui::ViewController& host, std::function<void()> completion, core::UserDefaults* defaults) {
    auto& store = defaults ? *defaults : core::UserDefaults::standard();
    // A key that was never stored counts as not shown. When the guide was seen before, the
    // completion is dropped without being called, so the caller must go by the false result.
    if (store.boolForKey(shownKey).value_or(false))
        return false;
    // Marked before anything shows: closing the popup, or leaving the app while it is open, counts as seen.
    store.setBool(shownKey, true);

    auto popup = make();
    // The callback is stored before the view is loaded and can receive taps.
    popup->complete = std::move(completion);
    const auto& hostView = host.view();
    popup->view()->setFrame(hostView->bounds());
    // Child controllers need this order: add the child, add its view, then report the move. The
    // host's child list keeps the popup alive after this function returns.
    host.addChild(popup);
    hostView->addSubview(popup->view());
    popup->didMove(&host);
    return true;
}

void RemoveObjectsGuideViewController::viewDidLoad() {
    BaseController::viewDidLoad();
    // The outlets must be connected by the time the view has loaded, because they are used here
    // without checks.
    containerView->setBackgroundColor(foundation::CardAnimation::cardColor());
    foundation::CardAnimation::fadeIn(*view(), *containerView, kFadeInDuration,
                                      ui::View::AnimationCurve::EaseIn);
    setupUI();
}

void RemoveObjectsGuideViewController::viewWillAppear(bool animated) {
    BaseController::viewWillAppear(animated);
    foundation::CardAnimation::grow(*containerView);
}

void RemoveObjectsGuideViewController::setupUI() {
    // Subclasses override this to show other content on the same card.
    fill("remove_guid_title", "remove_guid_desc", "Remove", "animation");
}

void RemoveObjectsGuideViewController::fill(std::string_view titleKey, std::string_view descriptionKey,
                                            std::string_view folder, std::string_view animation) {
    using foundation::LanguageUtil;
    titleLabel->setText(LanguageUtil::stringWithKey(titleKey));
    subtitleLabel->setText(LanguageUtil::stringWithKey(descriptionKey));
    tryButton->setTitle(LanguageUtil::stringWithKey("text_try"), ui::ControlState::Normal);
    animationView->play(folder, animation);
}

void RemoveObjectsGuideViewController::buttonClick() {
    // Taps during the closing animation are ignored, so the completion cannot run again then.
    if (m_closing)
        return;
    // The completion runs while the popup is still attached. If it closes the popup itself, the
    // dismissPopup call below returns at once.
    if (complete)
        complete();
    dismissPopup();
}

void RemoveObjectsGuideViewController::close() {
    dismissPopup();
}

void RemoveObjectsGuideViewController::dismissPopup() {
    if (m_closing)
        return;
    // Set before the animation starts, so further taps on either button have no effect while it
    // runs.
    m_closing = true;
    // The animation's callback holds a weak reference, so it does not keep the popup alive and
    // does nothing if the popup is already gone.
    auto weak = weakAs<RemoveObjectsGuideViewController>();
    foundation::CardAnimation::shrinkAway(*view(), *containerView, closeButton.get(), [weak](bool) {
        auto popup = weak.lock();
        if (!popup)
            return;
        // Detaching mirrors the attaching: announce the move, remove the view, then leave the
        // parent. The locked pointer keeps the popup alive through the last step.
        popup->willMove(nullptr);
        popup->view()->removeFromSuperview();
        popup->removeFromParent();
    });
}

} // namespace help
