/*
 * Fills the welcome page's labels and button with localized text once the view has loaded, and
 * passes the button's tap on to the `showNext` callback set by the owner.
 */
#include <home/Guide/GuideWelcomeViewController.h>

#include <foundation/LanguageUtil.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/Label.h>

#include <core/Capitalized.h>

namespace home {

GuideWelcomeViewController::GuideWelcomeViewController() {
    // viewDidLoad uses the outlets without a null check, so the interface named here must have
    // connected them by then.
    setInterfaceName("GuideWelcomeViewController");
}

void GuideWelcomeViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    using foundation::LanguageUtil;
    titleLabel->setText(LanguageUtil::stringWithKey("text_welcome"));
    subtitleLabel->setText(LanguageUtil::stringWithKey("splash_guid_desc1"));
    nextButton->setTitle(core::capitalized(LanguageUtil::stringWithKey("photo_browse_next")),
                         ui::ControlState::Normal);
}

void GuideWelcomeViewController::nextButtonClick() {
    if (showNext)
        showNext();
}

} // namespace home
