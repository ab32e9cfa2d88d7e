/*
 * Drives a small card of advice about photos: the texts are filled and the card fades in when the
 * view loads, and it grows when the view is about to appear. Both ways out, gotIt and close, run
 * into dismissGuide, which plays the closing animation and dismisses the controller when that
 * ends. The labels, the button and the container have to be set before viewDidLoad, which uses
 * them without a null check.
 */
#include <avatar/AIAvatarGuideViewController.h>

#include <foundation/CardAnimation.h>
#include <foundation/LanguageUtil.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/Label.h>
#include <ui/ScrollView.h>
#include <ui/View.h>

namespace avatar {

AIAvatarGuideViewController::AIAvatarGuideViewController() {
    setInterfaceName("AIAvatarGuideViewController");
}

void AIAvatarGuideViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    using foundation::LanguageUtil;
    if (scrollView) {
        // The same inset on the right lets the last caption scroll clear of the card's other edge.
        scrollView->setContentInset({0, kScrollInset, 0, kScrollInset});
        // The strip starts at its inset, so that the first caption is not cut by the card's edge.
        scrollView->setContentOffset({-kScrollInset, 0});
    }
    titleLabel->setText(LanguageUtil::stringWithKey("best_profile"));
    subtitleLabel->setText(LanguageUtil::stringWithKey("choose_face_desc"));
    smallFaceLabel->setText(LanguageUtil::stringWithKey("small_face"));
    groupShotsLabel->setText(LanguageUtil::stringWithKey("group_shots"));
    nudesLabel->setText(LanguageUtil::stringWithKey("nudes"));
    animalsLabel->setText(LanguageUtil::stringWithKey("text_animals"));
    maskFaceLabel->setText(LanguageUtil::stringWithKey("mask_face"));
    button->setTitle(LanguageUtil::stringWithKey("got_it"), ui::ControlState::Normal);

    containerView->setBackgroundColor(foundation::CardAnimation::cardColor());
    foundation::CardAnimation::fadeIn(*view(), *containerView, kFadeInDuration,
                                      ui::View::AnimationCurve::EaseIn);
}

void AIAvatarGuideViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    foundation::CardAnimation::grow(*containerView);
}

void AIAvatarGuideViewController::gotIt() {
    dismissGuide();
}

void AIAvatarGuideViewController::close() {
    dismissGuide();
}

void AIAvatarGuideViewController::dismissGuide() {
    // A second tap while the card is still shrinking stops here, so neither the animation nor the
    // dismissal is started twice.
    if (m_closing)
        return;
    m_closing = true;
    auto weak = weakAs<AIAvatarGuideViewController>();
    foundation::CardAnimation::shrinkAway(*view(), *containerView, closeButton.get(), [weak](bool) {
        // The presentation keeps the guide until it is dismissed.
        if (auto guide = weak.lock())
            guide->dismiss(false);
    });
}

} // namespace avatar
