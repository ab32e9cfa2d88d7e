/*
 * Tells the user why there is no cartoon, with a text, a picture and, for two of the three states,
 * an action button. It is either embedded over another page by show or presented by itself;
 * showType records which, and close and remove depend on it. The type has to be set before the
 * view loads, since viewDidLoad reads it there.
 */
#include <ai/CartoonResultViewController.h>

#include <foundation/ChildPage.h>
#include <foundation/LanguageUtil.h>
#include <foundation/ads/GADManager.h>

#include <ui/Button.h>
#include <ui/ControlState.h>
#include <ui/ImageAssets.h>
#include <ui/ImageView.h>
#include <ui/Label.h>
#include <ui/ModalPresentationStyle.h>

#include <core/Capitalized.h>

namespace ai {

std::shared_ptr<CartoonResultViewController>
CartoonResultViewController::show(ui::ViewController& parent, CartoonHandleStatus type, Complete complete) {
    auto page = ui::make<CartoonResultViewController>();
    page->type = type;
    page->complete = std::move(complete);
    page->showType = ShowType::add;
    page->setModalPresentationStyle(ui::ModalPresentationStyle::FullScreen);
    foundation::ChildPage::add(parent, page);
    return page;
}

CartoonResultViewController::CartoonResultViewController() {
    setInterfaceName("CartoonResultViewController");
}

CartoonResultViewController::~CartoonResultViewController() {
    foundation::GADManager::removeBanners(m_adBannerView);
}

void CartoonResultViewController::viewDidLoad() {
    BaseController::viewDidLoad();
    const char* message = "cartoon_loading_failed_desc1";
    const char* picture = "cartoon_detect_empty";
    const char* action = "change_photo";
    // The values set above are those for detectEmpty, which is why its case is empty. A null
    // action hides the button.
    switch (type) {
    case CartoonHandleStatus::networkTimeout:
        message = "cartoon_loading_failed_desc2";
        picture = "cartoon_network_unavailable";
        action = "try_again";
        break;
    case CartoonHandleStatus::networkUnavailable:
        message = "network_unavailable_topic";
        picture = "cartoon_network_unavailable";
        action = nullptr;
        break;
    case CartoonHandleStatus::detectEmpty:
        break;
    }
    if (messageLabel)
        messageLabel->setText(foundation::LanguageUtil::stringWithKey(message));
    if (imageView)
        imageView->setImage(ui::ImageAssets::named(picture));
    if (button) {
        button->setHidden(action == nullptr);
        if (action)
            button->setTitle(core::capitalized(foundation::LanguageUtil::stringWithKey(action)),
                             ui::ControlState::Normal);
    }
    refreshAdBanner();
}

void CartoonResultViewController::buttonClick() {
    // The completion may remove this page, as the one for a timeout does, and that can drop its
    // last owner. The extra reference keeps the page and its stored completion alive until the
    // call returns.
    auto keepAlive = sharedAs<CartoonResultViewController>();
    if (complete)
        complete(*this);
}

void CartoonResultViewController::close() {
    // An embedded page closes the waiting page it covers, which was presented.
    if (showType == ShowType::add && parent())
        parent()->dismiss(true);
    else
        dismiss(true);
}

void CartoonResultViewController::remove() {
    // A presented page is no child of another, so there is nothing to take it out of.
    if (showType != ShowType::add)
        return;
    auto keepAlive = sharedAs<CartoonResultViewController>();
    foundation::ChildPage::remove(*this);
}

} // namespace ai
