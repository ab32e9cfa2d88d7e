/*
 * Runs a guide page whose action button flips a picture between a before and an after state. The
 * state has no field of its own: a hidden hand means after. A tap therefore toggles the hand
 * first, and updateDemoState() then derives the look from it. The outlets must be connected before
 * viewDidLoad(), which uses them unchecked.
 */
#include <home/Guide/GuideDemoViewController.h>

#include <foundation/ColorUtilities.h>
#include <foundation/LanguageUtil.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/KeyframeAnimation.h>
#include <ui/Label.h>
#include <ui/Layer.h>

#include <core/Capitalized.h>

#include <limits>

namespace home {

GuideDemoViewController::GuideDemoViewController(std::string interfaceName, Content content)
    : m_content(std::move(content)) {
    setInterfaceName(std::move(interfaceName));
}

bool GuideDemoViewController::isAfterState() const {
    // Hiding the hand for some other reason would also switch the page to its after look at the
    // next update.
    return tapImageView->isHidden();
}

void GuideDemoViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    using foundation::LanguageUtil;
    titleLabel->setText(LanguageUtil::stringWithKey(m_content.titleKey));
    subtitleLabel->setText(LanguageUtil::stringWithKey(m_content.subtitleKey));
    actionButton->setTitle(LanguageUtil::stringWithKey(m_content.actionKey), ui::ControlState::Normal);
    nextButton->setTitle(core::capitalized(LanguageUtil::stringWithKey(m_content.nextKey)),
                         ui::ControlState::Normal);

    // The hand rocks for as long as the page lives, hidden or not.
    ui::KeyframeAnimation rocking("transform.rotation.z");
    // The last value equals the first, so one swing joins the next without a jump.
    rocking.setValues({kHandAngle, 0.0, kHandAngle});
    rocking.setDuration(kHandPeriod);
    // The largest float stands for repeating without end.
    rocking.setRepeatCount(std::numeric_limits<float>::max());
    rocking.setRemovedOnCompletion(false);
    tapImageView->layer()->addAnimation(rocking);
}

void GuideDemoViewController::nextButtonClick() {
    // With no showNext set, the tap does nothing.
    if (showNext)
        showNext();
}

void GuideDemoViewController::actionButtonClick() {
    tapImageView->setHidden(!tapImageView->isHidden());
    updateDemoState();
}

// Sets both looks in full, so it can run again at any time. In the after state the filled look
// moves from the action button to the next button, whose title turns white.
void GuideDemoViewController::updateDemoState() {
    using foundation::ColorUtilities::black1;
    using foundation::ColorUtilities::mainColor;
    using ui::ImageAssets;
    constexpr auto normal = ui::ControlState::Normal;
    const bool after = isAfterState();
    actionButton->setTitleColor(after ? mainColor() : gfx::Color::white(), normal);
    actionButton->setBackgroundImage(ImageAssets::named(after ? "guide_button_selected" : "guide_button_bg"),
                                     normal);
    nextButton->setBackgroundImage(
        ImageAssets::named(after ? "guide_button_highlighted" : "guide_button_bg_normal"), normal);
    nextButton->setTitleColor(after ? gfx::Color::white() : black1(), normal);
    imageView->setImage(ImageAssets::named(after ? m_content.afterImage : m_content.beforeImage));
}

} // namespace home
