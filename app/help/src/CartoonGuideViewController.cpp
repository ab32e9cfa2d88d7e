/*
 * Fills the cartoon guide's card with its texts, animates it in and closes it. The fade starts
 * when the view loads and the growth when it is about to appear; both buttons lead to the same
 * dismissal, which first shrinks the card and only then ends the presentation. The outlets must be
 * connected before viewDidLoad, which uses them unchecked.
 */
#include <help/CartoonGuideViewController.h>

#include <foundation/CardAnimation.h>
#include <foundation/LanguageUtil.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/Label.h>
#include <ui/View.h>

namespace help {

void CartoonGuideViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    using foundation::LanguageUtil;
    titleLabel->setText(LanguageUtil::stringWithKey("best_profile"));
    subtitleLabel->setText(LanguageUtil::stringWithKey("choose_face_desc"));
    sideFaceLabel->setText(LanguageUtil::stringWithKey("side_face"));
    maskTheFaceLabel->setText(LanguageUtil::stringWithKey("mask_face"));
    unclearLabel->setText(LanguageUtil::stringWithKey("unclear_face"));
    button->setTitle(LanguageUtil::stringWithKey("got_it"), ui::ControlState::Normal);

    containerView->setBackgroundColor(foundation::CardAnimation::cardColor());
    foundation::CardAnimation::fadeIn(*view(), *containerView, kFadeInDuration,
                                      ui::View::AnimationCurve::EaseIn);
}

void CartoonGuideViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    // Started here and not at load, so the card grows each time the guide is about to appear.
    foundation::CardAnimation::grow(*containerView);
}

void CartoonGuideViewController::gotIt() {
    dismissGuide();
}

void CartoonGuideViewController::close() {
    dismissGuide();
}

void CartoonGuideViewController::dismissGuide() {
    // A second tap during the shrinking would otherwise start the animation and the dismissal
    // again. The flag is never reset, so a guide can be closed only once.
    if (m_closing)
        return;
    m_closing = true;
    // The completion holds the guide weakly, so the animation does not prolong its life; if the
    // guide is gone by then, nothing is left to dismiss.
    auto weak = weakAs<CartoonGuideViewController>();
    foundation::CardAnimation::shrinkAway(*view(), *containerView, closeButton.get(), [weak](bool) {
        // The presentation keeps the guide until it is dismissed.
        if (auto guide = weak.lock())
            guide->dismiss(false);
    });
}

} // namespace help
