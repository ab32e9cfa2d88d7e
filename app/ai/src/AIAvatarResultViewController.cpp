/*
 * Shows the failure page as a child of another page and reports how the user left it. showTryAgain
 * selects between two forms: a general failure with a try again button, or a missing network with
 * no such button. Both ways out take the page off its parent first and then run the matching
 * callback.
 */
#include <ai/AIAvatarResultViewController.h>

#include <foundation/ChildPage.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ads/GADManager.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>

#include <core/Capitalized.h>

namespace ai {

std::shared_ptr<AIAvatarResultViewController> AIAvatarResultViewController::show(ui::ViewController& parent,
                                                                                 bool showTryAgain,
                                                                                 Action tryAgain,
                                                                                 Action cancel) {
    auto page = ui::make<AIAvatarResultViewController>();
    // The fields are filled in before the page joins its parent, because viewDidLoad() reads
    // showTryAgain just once, when the view loads.
    page->tryAgainAction = std::move(tryAgain);
    page->showTryAgain = showTryAgain;
    page->cancelAction = std::move(cancel);
    foundation::ChildPage::add(parent, page);
    return page;
}

AIAvatarResultViewController::~AIAvatarResultViewController() {
    foundation::GADManager::removeBanners(m_adBannerView);
}

void AIAvatarResultViewController::viewDidLoad() {
    foundation::BaseController::viewDidLoad();
    refreshAdBanner();
    if (tryButton) {
        tryButton->setHidden(!showTryAgain);
        tryButton->setTitle(core::capitalized(foundation::LanguageUtil::stringWithKey("try_again")),
                            ui::ControlState::Normal);
    }
    if (messageLabel)
        messageLabel->setText(foundation::LanguageUtil::stringWithKey(
            showTryAgain ? "avatar_loading_failed_desc1" : "network_unavailable_topic"));
    // Held weakly, so the image is skipped if the view is gone.
    if (auto image = imageView.lock())
        image->setImage(
            ui::ImageAssets::named(showTryAgain ? "ai_avatar_error" : "cartoon_network_unavailable"));
}

void AIAvatarResultViewController::tryAgain() {
    // The parent held the only strong reference: keep the page until its callback has run.
    auto keepAlive = sharedAs<AIAvatarResultViewController>();
    // Leaving comes first, so the callback finds the parent without this page and may put up
    // another one, such as a waiting page.
    leave();
    if (tryAgainAction)
        tryAgainAction();
}

void AIAvatarResultViewController::back() {
    auto keepAlive = sharedAs<AIAvatarResultViewController>();
    leave();
    if (cancelAction)
        cancelAction();
}

void AIAvatarResultViewController::leave() {
    foundation::ChildPage::remove(*this);
}

} // namespace ai
